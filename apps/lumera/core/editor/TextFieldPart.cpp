/*
 * Picks the stretch of a long text that a field shows and puts an edit of it back into the full
 * text. Each way of building a part sets a start and length within m_whole, which edit relies on.
 * Where a cut would split a surrogate pair, the constructor and around shrink the part, while span
 * widens it.
 */
#include "editor/TextFieldPart.h"

#include <algorithm>

TextFieldPart::TextFieldPart(const QString& whole, Side side, qsizetype most) : m_whole(whole), m_length(whole.size()) {
    // At least 2, so dropping half a pair still leaves one unit.
    most = std::clamp<qsizetype>(most, 2, kShown);
    if (whole.size() <= most)
        return;
    m_length = most;
    m_start = side == Side::Head ? 0 : whole.size() - most;
    // The part never splits a character written as two UTF-16 units.
    if (side == Side::Head && whole.at(most - 1).isHighSurrogate())
        --m_length;
    if (side == Side::Tail && whole.at(m_start).isLowSurrogate()) {
        ++m_start;
        --m_length;
    }
}

TextFieldPart TextFieldPart::entire(const QString& whole) {
    TextFieldPart part;
    part.m_whole = whole;
    part.m_length = whole.size();
    return part;
}

TextFieldPart TextFieldPart::around(const QString& whole, qsizetype at, qsizetype most) {
    TextFieldPart part;
    part.m_whole = whole;
    part.m_length = whole.size();
    most = std::clamp<qsizetype>(most, 4, kShown);
    if (whole.size() <= most)
        return part;
    at = std::clamp<qsizetype>(at, 0, whole.size());
    // Three quarters go before the caret: with 100 units, 40 shown and the caret at 50, the part
    // is 20 to 60. At 95 the start is held to 60, so the part ends with the text.
    qsizetype start = std::clamp<qsizetype>(at - most * 3 / 4, 0, whole.size() - most);
    qsizetype end = start + most;
    // The part never splits a character written as two UTF-16 units.
    if (start > 0 && whole.at(start).isLowSurrogate())
        ++start;
    if (end < whole.size() && whole.at(end - 1).isHighSurrogate())
        --end;
    part.m_start = start;
    part.m_length = end - start;
    return part;
}

TextFieldPart TextFieldPart::span(const QString& whole, qsizetype from, qsizetype to) {
    from = std::clamp<qsizetype>(from, 0, whole.size());
    to = std::clamp<qsizetype>(to, from, whole.size());
    if (from > 0 && from < whole.size() && whole.at(from).isLowSurrogate())
        --from;
    // An empty span inside a pair has had its start moved back by now, so it grows to the whole
    // pair.
    if (to > from && to < whole.size() && whole.at(to).isLowSurrogate())
        ++to;
    TextFieldPart part;
    part.m_whole = whole;
    part.m_start = from;
    part.m_length = to - from;
    return part;
}

const QString& TextFieldPart::edit(const QString& shown) {
    // The text is rebuilt while m_length still holds the old length, which finds the kept tail.
    m_whole = partial() ? m_whole.left(m_start) + shown + m_whole.mid(m_start + m_length) : shown;
    m_length = shown.size();
    return m_whole;
}
