/*
 * Counts an opened workbook's formulas that read other workbooks or do not parse, and words the
 * counts as notes. One pass visits the stored cells of each sheet, and each formula is given a
 * kind through caches, so that repeated formulas are not parsed again. Unreadable formulas are
 * split by whether the cell has a value, which gives up to three notes.
 */
#include "io/KeptFormulaValues.h"

#include "formula/FormulaParser.h"
#include "formula/ParsedFormula.h"

#include <QHash>
#include <utility>
#include <vector>

namespace KeptFormulaValues {

namespace {

enum class Kind : quint8 { Plain, ReadsOtherWorkbook, Unreadable };

// Parsing is tested first: a formula that does not parse is Unreadable even if it also names
// another workbook.
Kind kindOf(const QString& formula) {
    if (!FormulaParser::parseFormula(formula).ok())
        return Kind::Unreadable;
    return ExternalBook::isRead(formula) ? Kind::ReadsOtherWorkbook : Kind::Plain;
}

} // namespace

QStringList notes(const LumeraDocument& document) {
    qint64 external = 0, unreadable = 0, unreadableWithoutValue = 0;
    // Forms many cells share, and texts that repeat, are judged once.
    QHash<const SharedFormula*, Kind> byForm;
    QHash<QString, Kind> byText;
    // The form last met in each column: a column of one form is judged
    // without a look-up for each cell.
    std::vector<std::pair<const SharedFormula*, Kind>> lastInColumn;
    const auto kindOfCell = [&](int col, const Cell& cell) {
        if (const SharedFormula* form = cell.sharedFormula()) {
            // New entries hold a null form, which matches no cell here because `form` is not null,
            // so their Plain is never returned by mistake.
            if (size_t(col) >= lastInColumn.size())
                lastInColumn.resize(size_t(col) + 1, {nullptr, Kind::Plain});
            auto& last = lastInColumn[size_t(col)];
            if (last.first == form)
                return last.second;
            auto known = byForm.constFind(form);
            if (known == byForm.cend()) {
                // The text is parsed afresh only when the shared form yields no parsed formula.
                // The kind found for the first cell met then stands for every cell of the form.
                const ParsedFormulaPtr parsed = ParsedFormulaPtr::of(cell.sharedFormulaRef());
                const QString text = cell.formula();
                const Kind k = parsed ? (!parsed->ok()                       ? Kind::Unreadable
                                         : ExternalBook::isRead(text) ? Kind::ReadsOtherWorkbook
                                                                      : Kind::Plain)
                                      : kindOf(text);
                known = byForm.insert(form, k);
            }
            last = {form, *known};
            return *known;
        }
        const QString text = cell.formula();
        auto known = byText.constFind(text);
        if (known == byText.cend())
            known = byText.insert(text, kindOf(text));
        return *known;
    };
    for (const Sheet& sheet : document.sheets) {
        // Only the shortcut by column starts again with each sheet; the kinds by form and by text
        // carry over.
        lastInColumn.clear();
        sheet.forEachStoredCell([&](int, int col, const Cell& cell) {
            if (!cell.hasFormula())
                return;
            const Kind kind = kindOfCell(col, cell);
            external += kind == Kind::ReadsOtherWorkbook;
            // One the file gives no value shows why it does not read.
            const bool valued = cell.hasComputedValue();
            // The two unreadable counts never overlap: of three unreadable formulas, one without a
            // value, 2 go here and 1 to the next. Formulas reading other workbooks are counted
            // with or without a value.
            unreadable += kind == Kind::Unreadable && valued;
            unreadableWithoutValue += kind == Kind::Unreadable && !valued;
        });
    }
    QStringList out;
    if (external == 1)
        out.append(QStringLiteral("1 formula reads another workbook; its last value is kept"));
    else if (external > 1)
        out.append(QStringLiteral("%L1 formulas read other workbooks; their last values are kept").arg(external));
    if (unreadable == 1)
        out.append(QStringLiteral("1 formula Lumera cannot read keeps its text and last value"));
    else if (unreadable > 1)
        out.append(
            QStringLiteral("%L1 formulas Lumera cannot read keep their text and last values").arg(unreadable));
    if (unreadableWithoutValue == 1)
        out.append(
            QStringLiteral("1 formula Lumera cannot read has no last value in the file; it shows why"));
    else if (unreadableWithoutValue > 1)
        out.append(
            QStringLiteral("%L1 formulas Lumera cannot read have no last value in the file; they show why")
                .arg(unreadableWithoutValue));
    return out;
}

} // namespace KeptFormulaValues
