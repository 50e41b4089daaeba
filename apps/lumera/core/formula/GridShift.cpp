/*
 * Works out how a span of rows or columns moves, grows, shrinks or vanishes under one insertion or
 * deletion, and whether the edit falls inside it.
 */
#include "formula/GridShift.h"

std::optional<std::pair<int, int>> GridShift::span(int first, int last) const {
    if (insert) {
        const auto f = index(first);
        if (!f)
            return std::nullopt;
        // A span reaching past the limit is cut at the limit.
        return std::make_pair(*f, index(last).value_or(limit() - 1));
    }
    const int deletedEnd = at + count - 1;
    if (first >= at && last <= deletedEnd)
        return std::nullopt;
    // With at 3 and count 2, 4..8 becomes 3..6 and 1..3 becomes 1..2.
    const int f = first < at ? first : (first > deletedEnd ? first - count : at);
    const int l = last < at ? last : (last > deletedEnd ? last - count : at - 1);
    return std::make_pair(f, l);
}

bool GridShift::cuts(int first, int last) const {
    if (insert)
        return first < at && last >= at;
    return first < at + count && last >= at;
}
