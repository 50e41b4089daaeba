#include "editor/EntryValidation.h"
#include "io/DocumentIO.h"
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

// Checking a paste of N values into a column whose rule's bound counts each
// value's key in a whole column (COUNTIF($A:$A,A2)), the last value past its
// bound: the column is read and indexed once for the check, not once per value.
void BM_PasteAgainstAWholeColumnCount(benchmark::State& state) {
    const int rows = int(state.range(0));
    Sheet data(QStringLiteral("Data"), rows + 1, 2);
    for (int r = 1; r <= rows; ++r)
        data.cellPtr(r, 0)->setValue(QStringLiteral("k%1").arg(r));
    DataValidationRule rule;
    rule.validationType.kind = ValidationType::Kind::WholeNumber;
    rule.validationType.minFormula = QStringLiteral("0");
    rule.validationType.maxFormula = QStringLiteral("COUNTIF($A:$A,A2)");
    rule.startCol = rule.endCol = 1;
    rule.startRow = 1;
    rule.endRow = rows;
    data.dataValidations = {rule};
    const LumeraDocument document(QList<Sheet>{data});
    QList<std::pair<CellAddress, QString>> pasted;
    pasted.reserve(rows);
    for (int r = 1; r <= rows; ++r)
        pasted.append({CellAddress{1, r}, r == rows ? QStringLiteral("5") : QStringLiteral("1")});
    for (auto _ : state) {
        const QList<EntryValidation::Violation> violations = EntryValidation::check(document, 0, pasted);
        if (violations.size() != 1 || violations.first().cell.row != rows)
            state.SkipWithError("not only the last value was refused");
        benchmark::DoNotOptimize(violations);
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_PasteAgainstAWholeColumnCount)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Saving as ODS a sheet of N rows, each with a rule of its own: the rules are
// indexed by row once, so the save costs rows plus rules, not their product.
// The saved file must hold every rule.
void BM_OdsSaveOfOneRowRules(benchmark::State& state) {
    const int rows = int(state.range(0));
    Sheet sheet(QStringLiteral("Rules"), rows, 2);
    for (int r = 0; r < rows; ++r) {
        sheet.cellPtr(r, 0)->setValue(QString::number(r));
        DataValidationRule rule;
        rule.validationType.kind = ValidationType::Kind::WholeNumber;
        rule.validationType.min = r;
        rule.startRow = rule.endRow = r;
        rule.startCol = rule.endCol = 1;
        sheet.dataValidations.append(rule);
    }
    const LumeraDocument document(QList<Sheet>{sheet});
    for (auto _ : state) {
        Result<QByteArray> bytes = DocumentIO::save(document, DocumentType::Ods);
        if (!bytes) {
            state.SkipWithError("the save failed");
            break;
        }
        state.PauseTiming();
        Result<LumeraDocument> back = DocumentIO::open(bytes.value(), QStringLiteral("rules.ods"), std::nullopt);
        if (!back || back.value().sheets.value(0).dataValidations.size() != rows)
            state.SkipWithError("the saved file does not hold every rule");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_OdsSaveOfOneRowRules)->Arg(20000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
