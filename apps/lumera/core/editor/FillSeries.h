#pragma once

#include <QList>
#include <QString>

// The series rules of the fill handle, pure: what value a filled cell takes
// from the cells of the block it continues. A line is one column of the block
// when filling down (one row when filling right); its targets take its cells in
// order, over and over.
namespace FillSeries {

// `text` advanced by `step` places in its series: month and weekday names (full
// before short, upper case kept), quarters Q1..Q4, numbers (a "." keeps a
// decimal), a trailing whole number; anything else, or a step past the range
// of numbers, gives `text` unchanged.
QString advanced(const QString& text, qint64 step);

// The zero-based cell of a line of `length` cells that target `k` (1 for the
// first cell past the block) takes.
inline int sourceIndex(qint64 k, int length) {
    return int((k - 1) % length);
}

// The values of one line of source cells continued into its targets.
class Line {
public:
    // The raw values of the line's cells, first to last.
    explicit Line(QList<QString> values);
    // The value of target `k` (1 for the first cell past the block). A line of
    // two or more numbers continues its step (last - first) / (length - 1);
    // other cells advance by the line's length on each repeat, a single cell
    // by k.
    QString value(qint64 k) const;

private:
    QList<QString> m_values;
    bool m_numeric = false;
    bool m_decimal = false;
    double m_last = 0;
    double m_step = 0;
};

} // namespace FillSeries
