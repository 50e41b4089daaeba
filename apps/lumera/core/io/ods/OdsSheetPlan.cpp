#include "io/ods/OdsSheetPlan.h"

#include "io/ods/OdsValidations.h"
#include "model/MergedRegions.h"
#include "model/RowFilter.h"

#include <algorithm>

namespace {

// A spill's results count as its formula's: the rows and columns it fills
// are written, so every reader sees the whole array.
bool hasValueOrFormula(const Cell& cell) {
    return !cell.content().isEmpty() || cell.hasFormula() || cell.isSpillResult();
}

} // namespace

OdsSheetPlan OdsSheetPlan::of(const Sheet& sheet) {
    OdsSheetPlan plan;
    qint64 columns = std::max(sheet.columnCount(), 0);
    // The last row holding a value, a formula, a spill's result or a cell of
    // a look of its own (borders and fills on empty cells are kept too).
    int lastContent = 0;
    for (int r = sheet.storedRowEnd() - 1; r >= 0 && lastContent == 0; --r) {
        for (const Cell& cell : sheet.storedRow(r)) {
            if (hasValueOrFormula(cell) || cell.formatPointer() != CellFormat::defaultFormat()) {
                lastContent = r;
                break;
            }
        }
    }
    qint64 rows = std::min<qint64>(qint64(lastContent) + 2, sheet.rowCount());
    QList<std::pair<std::pair<int, int>, QString>> comments;
    for (auto it = sheet.cellComments.cbegin(); it != sheet.cellComments.cend(); ++it) {
        const auto key = Sheet::parseCommentKey(it.key());
        if (!key || key->first >= kMaxColumns || key->second >= kMaxRows)
            continue;
        columns = std::max<qint64>(columns, key->first + 1);
        rows = std::max<qint64>(rows, key->second + 1);
        comments.append({*key, it.value()});
    }
    // A merge of one cell merges nothing.
    QList<MergedRegion> merges;
    for (const MergedRegion& m : sheet.mergedRegions)
        if (m.startCol != m.endCol || m.startRow != m.endRow)
            merges.append(m);
    for (const MergedRegion& m : MergedRegions::withoutOverlaps(merges)) {
        columns = std::max<qint64>(columns, m.endCol + 1);
        rows = std::max<qint64>(rows, m.endRow + 1);
        plan.merges.append(m);
    }
    for (const DataValidationRule& v : sheet.dataValidations) {
        if (v.validationType.kind != ValidationType::Kind::Any &&
            OdsValidations::conditionOf(v.validationType).isEmpty())
            continue;
        // The cells of every range name the rule; its base is its first range's top-left cell.
        bool written = false;
        for (const RuleRange& r : ruleRanges(v)) {
            if (r.startCol < 0 || r.startRow < 0 || r.endCol < r.startCol || r.endRow < r.startRow ||
                r.endCol >= kMaxColumns || r.endRow >= kMaxRows)
                continue;
            columns = std::max<qint64>(columns, r.endCol + 1);
            rows = std::max<qint64>(rows, r.endRow + 1);
            plan.validationAreas.append(r);
            plan.validationOfArea.append(int(plan.validations.size()));
            written = true;
        }
        if (written)
            plan.validations.append(v);
    }
    // Rows of a height of their own or hidden keep it, within the sheet.
    for (auto it = sheet.rowHeights.cbegin(); it != sheet.rowHeights.cend(); ++it)
        if (it.key() >= 0 && it.key() < sheet.rowCount())
            rows = std::max<qint64>(rows, it.key() + 1);
    plan.filteredRows = RowFilter::hiddenRows(sheet);
    for (const QSet<int>& hidden : {sheet.hiddenRows, plan.filteredRows})
        for (const int r : hidden)
            if (r >= 0 && r < sheet.rowCount())
                rows = std::max<qint64>(rows, r + 1);
    // Outline groups keep their rows.
    for (const OutlineGroup& g : sheet.outlineGroups)
        if (g.startRow >= 0 && g.startRow <= g.endRow && g.startRow < kMaxRows)
            rows = std::max<qint64>(rows, std::min(g.endRow, kMaxRows - 1) + 1);
    std::stable_sort(plan.merges.begin(), plan.merges.end(),
                     [](const MergedRegion& a, const MergedRegion& b) { return a.startRow < b.startRow; });
    plan.columns = int(std::max<qint64>(columns, 1));
    plan.rows = int(std::max<qint64>(rows, 1));
    for (const auto& [key, text] : std::as_const(comments))
        plan.comments.insert(qint64(key.second) * plan.columns + key.first, text);
    return plan;
}
