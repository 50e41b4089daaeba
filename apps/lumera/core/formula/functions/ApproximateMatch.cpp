/*
 * Keeps the values of one kind from a range or list in compact arrays, each with its position in
 * the source, and answers lookups by halving over them. The constructors fill the arrays through
 * add(), and both searches then work on indexes that compareAt() and positionAt() turn into a
 * stored value and a source position. Rows of a repeated tail exist only as indexes past the held
 * values, so those two methods and count() must agree on their layout.
 */
#include "formula/functions/ApproximateMatch.h"

#include "formula/CellResolver.h"
#include "model/DecimalRounding.h"
#include "model/TextUnits.h"

#include <algorithm>

std::optional<ApproximateMatch::Kind> ApproximateMatch::kindOf(const FormulaValue& key) {
    switch (key.type()) {
    case FormulaValue::Type::Number:
        return Kind::Number;
    case FormulaValue::Type::Text:
        return Kind::Text;
    case FormulaValue::Type::Bool:
        return Kind::Logical;
    default:
        return std::nullopt;
    }
}

ApproximateMatch::ApproximateMatch(const CellResolver& cells, const CellRange& range, Kind kind) : m_kind(kind) {
    // Past the stored rows every value is blank, and blanks are stepped over.
    const int stored = cells.storedRows(range.sheet()).value_or(0);
    if (stored <= range.top())
        return;
    // With 10 stored rows, a range over rows 0 to 999 is read over rows 0 to 9.
    const CellRange read{CellRef{range.left(), range.top(), range.sheet()},
                         CellRef{range.right(), std::min(range.bottom(), stored - 1), range.sheet()}};
    // Counts every value visited, those stepped over included, so a position is an offset in the
    // range and not among the values kept.
    qsizetype p = 0;
    cells.visitValues(read, [&](const ValueView& v) { add(v, p++); });
}

ApproximateMatch::ApproximateMatch(const QList<FormulaValue>& values, Kind kind, const FormulaRow& tail,
                                   qint64 tailRows)
    : m_kind(kind) {
    for (qsizetype p = 0; p < values.size(); ++p)
        add(ValueView(values[p]), p);
    if (tailRows <= 0)
        return;
    // add() also records a position for each tail value. The resize below drops these again, as
    // the size of m_positions is what tells held values from tail ones.
    const qsizetype held = qsizetype(m_positions.size());
    for (qsizetype c = 0; c < tail.size(); ++c) {
        if (add(ValueView(tail[c]), values.size() + c))
            m_tailColumns.push_back(c);
    }
    // Their positions are worked out for each row (positionAt).
    m_positions.resize(size_t(held));
    m_tailKinds = qsizetype(m_tailColumns.size());
    m_tailRows = tailRows;
    m_tailStart = values.size();
    m_tailWidth = tail.size();
}

std::shared_ptr<const ApproximateMatch> ApproximateMatch::kept(const CellResolver& cells, const CellRange& range,
                                                               Kind kind) {
    // The kind is part of the memo's key: one range may be searched among its numbers and among
    // its texts, each with its own arrays.
    return cells.rangeMemo()->findOrBuild<ApproximateMatch>(
        range, RangeMemo::Kind::Approximate, QString::number(int(kind)), [&]() -> RangeMemo::Sized {
            auto built = std::make_shared<ApproximateMatch>(cells, range, kind);
            return {built, built->bytes()};
        });
}

bool ApproximateMatch::add(const ValueView& v, qsizetype position) {
    switch (m_kind) {
    case Kind::Number:
        if (v.type() != FormulaValue::Type::Number)
            return false;
        m_numbers.push_back(v.numberValue());
        break;
    case Kind::Logical:
        if (v.type() != FormulaValue::Type::Bool)
            return false;
        m_numbers.push_back(v.boolValue() ? 1 : 0);
        break;
    case Kind::Text:
        if (v.type() != FormulaValue::Type::Text)
            return false;
        // The searches fold their key in the same way, so texts and key compare by code points
        // without regard to case.
        m_texts.push_back(TextUnits::foldedForOrder(v.textValue()));
        break;
    }
    m_positions.push_back(quint32(position));
    return true;
}

qsizetype ApproximateMatch::positionAt(qsizetype i) const {
    const qsizetype held = qsizetype(m_positions.size());
    if (i < held)
        return m_positions[size_t(i)];
    const qsizetype t = i - held;
    // With 4 list values, 3 of them held, and a tail 2 wide whose second column alone is of the
    // kind, index 5 is tail row 2: 4 + 2 * 2 + 1 = 9. Without such a column count() ends at the
    // held values, so the division by zero is not reached.
    return m_tailStart + (t / m_tailKinds) * m_tailWidth + m_tailColumns[size_t(t % m_tailKinds)];
}

qint64 ApproximateMatch::bytes() const {
    qint64 total = qint64(m_numbers.size() * sizeof(double) + m_positions.size() * sizeof(quint32));
    for (const QString& t : m_texts)
        total += qint64(sizeof(QString)) + t.size() * qint64(sizeof(QChar));
    return total;
}

int ApproximateMatch::compareAt(qsizetype i, double number, const QString& text) const {
    const qsizetype held = qsizetype(m_positions.size());
    // A tail row's values follow the held ones in m_numbers or m_texts.
    const size_t at = size_t(i < held ? i : held + (i - held) % m_tailKinds);
    if (m_kind == Kind::Text)
        return TextUnits::compareCodePoints(m_texts[at], text);
    return DecimalRounding::compare(m_numbers[at], number);
}

// Halving keeps the last value seen on the key's side: not above it when
// ascending, not below it when descending.
qsizetype ApproximateMatch::find(const FormulaValue& key, bool descending) const {
    if (kindOf(key) != m_kind)
        return -1;
    const double number = key.isNumber() ? key.numberValue() : key.isBool() && key.boolValue() ? 1 : 0;
    const QString text = key.isText() ? TextUnits::foldedForOrder(key.textValue()) : QString();
    // Among ascending 1, 3, 3, 7 the key 3 ends at index 2, the last of the equal values; the key
    // 0 leaves `found` at -1.
    qsizetype low = 0, high = count() - 1, found = -1;
    while (low <= high) {
        const qsizetype mid = low + (high - low) / 2;
        const int c = compareAt(mid, number, text);
        if (descending ? c >= 0 : c <= 0) {
            found = mid;
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    return found < 0 ? -1 : positionAt(found);
}

ApproximateMatch::Found ApproximateMatch::halve(const FormulaValue& key, bool descending, int nearest) const {
    if (kindOf(key) != m_kind)
        return {};
    const double number = key.isNumber() ? key.numberValue() : key.isBool() && key.boolValue() ? 1 : 0;
    const QString text = key.isText() ? TextUnits::foldedForOrder(key.textValue()) : QString();
    // The first index not below the key (ascending) or not above it, halving
    // as if every later one were so too.
    const qsizetype n = count();
    // Here the first of equal values wins: among 1, 3, 3, 7 the key 3 ends at index 1. The key 5
    // ends at index 3, between its neighbours 3 and 7; a key above them all ends at n, which is no
    // value.
    qsizetype low = 0, high = n;
    while (low < high) {
        const qsizetype mid = low + (high - low) / 2;
        const int c = compareAt(mid, number, text);
        if (descending ? c <= 0 : c >= 0)
            high = mid;
        else
            low = mid + 1;
    }
    if (low < n && compareAt(low, number, text) == 0)
        return {positionAt(low), true};
    // Past the key's place come the larger values (ascending) or the smaller.
    if (nearest == 0)
        return {};
    // Among descending 7, 3, 1 the key 5 stops at index 1: `nearest` -1 takes the 3 there, 1 takes
    // the 7 before it.
    if (descending ? nearest < 0 : nearest > 0)
        return low < n ? Found{positionAt(low), false} : Found{};
    return low > 0 ? Found{positionAt(low - 1), false} : Found{};
}
