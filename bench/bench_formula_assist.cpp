#include "formula/FormulaAutocomplete.h"

#include <benchmark/benchmark.h>

namespace {

// A formula of about 200 characters as typed, one keystroke at a time: each
// prefix is what the suggestions are computed from after that keystroke.
QString longFormula() {
    QString f = QStringLiteral("=IF(AND(B2>0,C2<100),SUMIFS(D2:D500,E2:E500,\">=\"&F2,G2:G500,\"<\"&H2)");
    f += QStringLiteral("+AVERAGEIFS(D2:D500,E2:E500,F3)*ROUND(VLOOKUP(A2,Sheet2!A1:C900,3,FALSE),2),");
    f += QStringLiteral("INDEX(K2:K500,MATCH(A2,J2:J500,0))+0.25*LEN(TRIM(Z2))-cou");
    return f;
}

void BM_SuggestionsPerKeystroke(benchmark::State& state) {
    const QString formula = longFormula();
    qsizetype prefix = formula.size();
    for (auto _ : state) {
        auto found = FormulaAutocomplete::suggestions(QStringView(formula).first(prefix));
        benchmark::DoNotOptimize(found);
        prefix = prefix > 2 ? prefix - 1 : formula.size();
    }
    state.counters["formulaLength"] = double(formula.size());
}
BENCHMARK(BM_SuggestionsPerKeystroke);

// The worst case for the scan: a token that matches early and fills the list.
void BM_SuggestionsForFullList(benchmark::State& state) {
    const QString formula = longFormula().chopped(3) + u'a';
    for (auto _ : state) {
        auto found = FormulaAutocomplete::suggestions(formula);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_SuggestionsForFullList);

} // namespace
