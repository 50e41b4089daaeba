#pragma once

#include "formula/FormulaValue.h"

#include <QList>
#include <initializer_list>
#include <optional>
#include <span>

// An array value: rows x columns of values held in one row-major block, so a
// column of a million values is one allocation, not one per row. Rows given
// with different lengths are stored padded with empty values to the longest,
// and each keeps its own length: a ragged array reads, spills and compares row
// by row as it stands. Copies share the block until one of them is written.
//
// An array may end in a tail: its rows from heldRows() on all read as one row
// held once. A whole column's rows past the ones its sheet stores are such a
// tail of blanks, and what operators and functions make of them is one too, so
// a column of a million rows that holds ten values costs ten values and a row.
// Ragged arrays have no tail.
class FormulaArray {
public:
    FormulaArray() = default;
    // rows x columns copies of `fill`.
    FormulaArray(qsizetype rows, qsizetype columns, const FormulaValue& fill = {});
    // The values in reading order, `columns` to a row; a last short row is
    // padded. No columns means no rows.
    FormulaArray(QList<FormulaValue> values, qsizetype columns);
    // Rows of any lengths, short ones padded.
    FormulaArray(std::initializer_list<FormulaRow> rows);
    static FormulaArray fromRows(std::span<const FormulaRow> rows);
    // One value per row.
    static FormulaArray column(QList<FormulaValue> values) { return FormulaArray(std::move(values), 1); }
    // `rows` rows of `tail.size()` columns: the held values in reading order
    // (whole rows), then rows that each read as `tail` (held like the others
    // when it stands for one row only).
    static FormulaArray withTail(QList<FormulaValue> held, qsizetype rows, FormulaRow tail);

    qsizetype rowCount() const { return m_rows; }
    qsizetype columnCount() const { return m_columns; }
    bool isEmpty() const { return m_rows == 0; }
    // Rows x columns, the tail's rows included.
    qsizetype elementCount() const { return m_rows * m_columns; }
    // The rows held one by one; the rows past them read as the tail.
    qsizetype heldRows() const { return m_held; }
    bool hasTail() const { return m_held < m_rows; }

    // Any element, held or in the tail. Reading goes through here only, so
    // that an array held partly as a tail reads the same as one held whole.
    const FormulaValue& at(qsizetype row, qsizetype column) const {
        Q_ASSERT(row >= 0 && row < m_rows && column >= 0 && column < m_columns);
        return row < m_held ? m_values[row * m_columns + column] : m_tail[column];
    }
    // Writes a held element.
    void set(qsizetype row, qsizetype column, FormulaValue value) {
        Q_ASSERT(row >= 0 && row < m_held && column >= 0 && column < m_columns);
        m_values[row * m_columns + column] = std::move(value);
    }
    // Row r as it stands (a short row of a ragged array without its padding).
    std::span<const FormulaValue> row(qsizetype r) const {
        if (r >= m_held)
            return std::span<const FormulaValue>(m_tail.constData(), size_t(m_columns));
        return std::span<const FormulaValue>(m_values.constData() + r * m_columns, size_t(rowLength(r)));
    }
    qsizetype rowLength(qsizetype r) const { return m_lengths.isEmpty() ? m_columns : m_lengths[r]; }
    bool isRagged() const { return !m_lengths.isEmpty(); }
    // An array of empty values with this one's rows, columns and row lengths.
    FormulaArray emptyOfSameShape() const;
    // The held rows' elements in reading order: every element of an array
    // without a tail.
    const QList<FormulaValue>& heldValues() const { return m_values; }
    // Hands every element to `visit` in reading order, each of the tail's rows
    // included.
    template <typename Visit> void forEach(Visit&& visit) const {
        for (const FormulaValue& v : m_values)
            visit(v);
        for (qsizetype r = m_held; r < m_rows; ++r)
            for (const FormulaValue& v : m_tail)
                visit(v);
    }
    // The same array with every row held.
    FormulaArray withoutTail() const;
    // The first error among the elements, in reading order.
    std::optional<FormulaError> firstError() const;

    void reserveRows(qsizetype rows) { m_values.reserve(rows * m_columns); }
    // Adds a row at the bottom. The first row of an array without columns sets
    // the width; a shorter row is padded, a longer one widens every row.
    void appendRow(std::span<const FormulaValue> row);

    // Same shape and elements, however they are held.
    bool operator==(const FormulaArray& other) const;

private:
    void widenTo(qsizetype columns);

    void noteLength(qsizetype length);

    QList<FormulaValue> m_values; // the held rows
    QList<qsizetype> m_lengths; // each row's own length; empty when every row is full
    QList<FormulaValue> m_tail; // the row every row from m_held on reads as
    qsizetype m_rows = 0;
    qsizetype m_held = 0;
    qsizetype m_columns = 0;
};
