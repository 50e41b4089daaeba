#include "editor/EntryValidation.h"
#include "model/LumeraDocument.h"
#include "model/Sheet.h"

#include <benchmark/benchmark.h>

// Checking a paste of 100,000 values into a column whose list rule reads its
// 10,000 choices from a range of another sheet: the choices are worked out
// once for the check, not once per pasted value. Each value is on the list
// (the last of them, the worst case for a scan).

namespace {

LumeraDocument listedColumn(int choices) {
    Sheet data(QStringLiteral("Data"), 200000, 2);
    Sheet lists(QStringLiteral("Lists"), choices, 1);
    for (int r = 0; r < choices; ++r)
        lists.cellPtr(r, 0)->setValue(QStringLiteral("Item %1").arg(r));
    DataValidationRule rule;
    rule.validationType.kind = ValidationType::Kind::List;
    rule.validationType.listValues = {QStringLiteral("Lists!$A$1:$A$%1").arg(choices)};
    rule.endRow = 199999;
    data.dataValidations = {rule};
    return LumeraDocument(QList<Sheet>{data, lists});
}

void BM_PasteIntoAListColumn(benchmark::State& state) {
    const int choices = 10000;
    const LumeraDocument document = listedColumn(choices);
    QList<std::pair<CellAddress, QString>> pasted;
    pasted.reserve(state.range(0));
    for (int r = 0; r < state.range(0); ++r)
        pasted.append({CellAddress{0, r}, QStringLiteral("item %1").arg(choices - 1 - r % 7)});
    for (auto _ : state) {
        const QList<EntryValidation::Violation> violations = EntryValidation::check(document, 0, pasted);
        if (!violations.isEmpty())
            state.SkipWithError("a listed value was refused");
        benchmark::DoNotOptimize(violations);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PasteIntoAListColumn)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
