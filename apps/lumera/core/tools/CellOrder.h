#pragma once

#include <QCollator>
#include <QLocale>
#include <optional>

class Cell;

// The order the sort gives cells, ascending: numbers (and texts that read as
// numbers) by value, texts in the user's collation with case folded, FALSE
// before TRUE, then errors, which tie with each other. A case-sensitive order
// breaks ties between texts that differ only in case. Cells without content
// take no part in it: callers place them (the sort puts them last in both
// directions). The sort and the pivot's headings order alike through it.
class CellOrder {
public:
    explicit CellOrder(const QLocale& locale = QLocale(), bool caseSensitive = false);

    // One cell's place, read once: compare keys, not cells.
    struct Key {
        bool empty = false; // no content
        int kind = 1;       // the rank of its kind: numbers, texts, logical values, errors
        std::optional<double> number;
        QCollatorSortKey folded;
        std::optional<QCollatorSortKey> cased;
        bool truth = false;
    };
    Key key(const Cell& cell) const;

    // -1, 0 or 1: a before b, a tie, a after b; ascending. Equal texts have
    // equal keys, so they tie without being compared as texts.
    static int compare(const Key& a, const Key& b);

    // A cell takes part as content when it shows something or holds a formula.
    static bool hasContent(const Cell& cell);
    // What a blank goes by where the values are listed or made headings (the
    // filter's list, a pivot's lines and columns): "(empty)".
    static QString blankLabel();

private:
    QCollator m_folded;
    std::optional<QCollator> m_cased;
};
