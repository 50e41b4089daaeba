/*
 * Turns a cell selection, a conditional format rule, and the counts from pasting, searching and
 * replacing into short display texts. The functions hold no state of their own and do not call one
 * another, so they can be used in any order. Selection, paste, match and replace texts go through
 * the translation lookup, while rule descriptions are built from fixed English literals. Those
 * descriptions share the small helpers for numbers, quoted text and bounds, so a bound looks the
 * same under each condition.
 */
#include "editor/DialogText.h"

#include "formatkit/NumberText.h"
#include "model/SheetRecords.h"

#include <QCoreApplication>
#include <cmath>

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("DialogText", text);
}

// The shortest text that reads back to `v`, whole values with ".0".
QString decimal(double v) {
    QString text = NumberText::format(v);
    // Only plain digits gain the suffix: text in exponent form, or an infinity or NaN, would stop
    // being a readable number with ".0" behind it. A value formatted as "5" becomes "5.0", and
    // "2.5" stays as it is.
    if (std::isfinite(v) && !text.contains(u'.') && !text.contains(u'e') && !text.contains(u'E'))
        text += QStringLiteral(".0");
    return text;
}

QString quoted(const QString& text) {
    return u'"' + text + u'"';
}

// A rule's bound: its formula ("=$E$1") where it has one, else its number.
QString bound(double value, const QString& formula) {
    // The formula is held without its equals sign, which is added here; when there is a formula
    // the number is ignored.
    return formula.isEmpty() ? decimal(value) : u'=' + formula;
}

} // namespace

namespace DialogText {

QString rangeLabel(const std::optional<CellAddress>& selected, const std::optional<CellAddress>& end) {
    if (!selected)
        return tr("No selection");
    // Without an end the selection is its own opposite corner, so both labels below match and a
    // single one is returned.
    const CellAddress other = end.value_or(*selected);
    // Columns and rows are ordered separately because the selection may run in any direction: from
    // D2 to B5 it reads "B2:D5".
    const QString start = LumeraDocument::cellLabel(qMin(selected->col, other.col), qMin(selected->row, other.row));
    const QString last = LumeraDocument::cellLabel(qMax(selected->col, other.col), qMax(selected->row, other.row));
    return start == last ? start : start + u':' + last;
}

QString describeRule(const ConditionalFormatRule& rule) {
    using Kind = ConditionalRuleType::Kind;
    const ConditionalRuleType& t = rule.ruleType;
    QString what;
    // There is no default case, so a new kind needs its own, or its description ends after the
    // colon.
    switch (t.kind) {
    case Kind::GreaterThan:
        what = QStringLiteral("> ") + bound(t.value1, t.formula1);
        break;
    case Kind::LessThan:
        what = QStringLiteral("< ") + bound(t.value1, t.formula1);
        break;
    case Kind::GreaterOrEqual:
        what = QStringLiteral("≥ ") + bound(t.value1, t.formula1);
        break;
    case Kind::LessOrEqual:
        what = QStringLiteral("≤ ") + bound(t.value1, t.formula1);
        break;
    case Kind::Kept:
        what = QStringLiteral("kept from the file");
        break;
    case Kind::EqualTo:
        // A formula wins over text, and text over the number: by text, Yes gives = "Yes", while
        // the number 5 gives = 5.0.
        what = QStringLiteral("= ") + (!t.formula1.isEmpty() ? bound(t.value1, t.formula1)
                                       : t.byText          ? quoted(t.text)
                                                           : decimal(t.value1));
        break;
    case Kind::NotEqualTo:
        what = QStringLiteral("≠ ") + (!t.formula1.isEmpty() ? bound(t.value1, t.formula1)
                                       : t.byText          ? quoted(t.text)
                                                           : decimal(t.value1));
        break;
    case Kind::Between:
        // Each bound chooses formula or number for itself, so a mixed rule can read "1.0 to
        // =$E$1".
        what = bound(t.value1, t.formula1) + QStringLiteral(" to ") + bound(t.value2, t.formula2);
        break;
    case Kind::NotBetween:
        what = QStringLiteral("not ") + bound(t.value1, t.formula1) + QStringLiteral(" to ") +
               bound(t.value2, t.formula2);
        break;
    case Kind::TextContains:
        what = QStringLiteral("contains ") + quoted(t.text);
        break;
    case Kind::TextNotContains:
        what = QStringLiteral("not contains ") + quoted(t.text);
        break;
    case Kind::TextStartsWith:
        what = QStringLiteral("starts with ") + quoted(t.text);
        break;
    case Kind::TextEndsWith:
        what = QStringLiteral("ends with ") + quoted(t.text);
        break;
    case Kind::TopN:
        what = QStringLiteral("top ") + QString::number(t.count);
        break;
    case Kind::BottomN:
        what = QStringLiteral("bottom ") + QString::number(t.count);
        break;
    case Kind::ColorScale2:
        what = QStringLiteral("2-color scale");
        break;
    case Kind::ColorScale3:
        what = QStringLiteral("3-color scale");
        break;
    case Kind::DataBar:
        what = QStringLiteral("data bar");
        break;
    case Kind::DuplicateValues:
        what = QStringLiteral("duplicates");
        break;
    case Kind::UniqueValues:
        what = QStringLiteral("unique");
        break;
    case Kind::IsBlank:
        what = QStringLiteral("blank");
        break;
    case Kind::IsNotBlank:
        what = QStringLiteral("not blank");
        break;
    case Kind::AboveAverage:
        what = QStringLiteral("above avg");
        break;
    case Kind::BelowAverage:
        what = QStringLiteral("below avg");
        break;
    }
    QStringList ranges;
    // Both corners are written even for one cell, giving "A1:A1", and they are taken in their
    // stored order.
    for (const RuleRange& r : ruleRanges(rule))
        ranges.append(LumeraDocument::cellLabel(r.startCol, r.startRow) + u':' +
                      LumeraDocument::cellLabel(r.endCol, r.endRow));
    return ranges.join(u' ') + QStringLiteral(": ") + what;
}

QString pasteLeftOut(int values, int lastRow) {
    if (values == 1)
        return tr("The filtered list ends at row %1: 1 value did not fit and was not pasted.").arg(lastRow + 1);
    // The row fills %1 and the count %2, so a translation may swap the markers but the order of
    // these calls must stay. A last row of 9 is shown as 10.
    return tr("The filtered list ends at row %1: %2 values did not fit and were not pasted.")
        .arg(lastRow + 1)
        .arg(values);
}

QString matchCount(int index, int count, bool inSelection) {
    // With no matches the index is not used, so it may hold anything.
    if (count <= 0)
        return inSelection ? tr("No matches in the selection") : tr("No matches");
    // The index counts from zero: index 0 of 5 matches reads "1 of 5".
    return (inSelection ? tr("%1 of %2 in the selection") : tr("%1 of %2")).arg(index + 1).arg(count);
}

QString replacedCount(int count, bool inSelection) {
    // The counted phrase is finished first and then placed whole into the selection wording, as in
    // "3 cells replaced in the selection"; zero takes the plural form.
    const QString cells = count == 1 ? tr("1 cell replaced") : tr("%1 cells replaced").arg(count);
    return inSelection ? tr("%1 in the selection").arg(cells) : cells;
}

} // namespace DialogText
