/*
 * Turns each cell into a key once, then orders keys by kind first and by value within a kind.
 * key() does the costly work of reading the text, parsing the number and building the collation
 * keys, so compare() needs neither the cell nor a collator. Keys compared with each other must
 * come from equally set up orders, since collation keys of different locales do not match up.
 */
#include "tools/CellOrder.h"

#include "formatkit/NumberText.h"
#include "formula/FormulaEvaluator.h"
#include "formula/FormulaValue.h"
#include "model/Cell.h"
#include "model/TextUnits.h"

#include <QCoreApplication>

CellOrder::CellOrder(const QLocale& locale, bool caseSensitive) : m_folded(TextUnits::collator(locale)) {
    // Case is folded before collating, so texts that differ only in case tie.
    if (caseSensitive) {
        m_cased = m_folded;
        m_cased->setCaseSensitivity(Qt::CaseSensitive);
    }
}

QString CellOrder::blankLabel() {
    return QCoreApplication::translate("CellOrder", "(empty)");
}

bool CellOrder::hasContent(const Cell& cell) {
    return cell.hasFormula() || !cell.displayValue().isEmpty();
}

CellOrder::Key CellOrder::key(const Cell& cell) const {
    const FormulaValue value = FormulaValue::fromCell(cell);
    const QString text = cell.displayValue();
    const std::optional<double> number =
        value.isBool() || value.isError() ? std::nullopt : NumberText::parse(QStringView(text));
    // A text that reads as a number takes kind 0, so it sorts among the numbers by its value
    // instead of among the texts.
    const int kind = number ? 0 : FormulaEvaluator::kindOrder(value);
    const QString collated = kind == 1 ? text : QString();
    std::optional<QCollatorSortKey> cased;
    if (m_cased)
        cased = m_cased->sortKey(collated);
    return Key{!hasContent(cell), kind, number, m_folded.sortKey(collated.toCaseFolded()), std::move(cased),
               value.isBool() && value.boolValue()};
}

int CellOrder::compare(const Key& a, const Key& b) {
    if (a.kind != b.kind)
        return a.kind < b.kind ? -1 : 1;
    if (a.number && b.number)
        return *a.number < *b.number ? -1 : (*a.number > *b.number ? 1 : 0);
    if (a.kind != 1)
        return a.truth == b.truth ? 0 : (a.truth ? 1 : -1);
    // The cased key only settles a folded tie: "a" and "B" are parted by their letters, "a" and
    // "A" by case.
    int c = a.folded.compare(b.folded);
    if (c == 0 && a.cased && b.cased)
        c = a.cased->compare(b.cased.value());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
