#pragma once

#include "formula/FormulaValue.h"

#include <QList>
#include <initializer_list>
#include <span>

// An array value: rows x columns of values held in one row-major block, so a
// column of a million values is one allocation, not one per row. Rows given
// with different lengths are stored padded with empty values to the longest,
// and each keeps its own length: a ragged array reads, spills and compares row
// by row as it stands. Copies share the block until one of them is written.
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

    qsizetype rowCount() const { return m_rows; }
    qsizetype columnCount() const { return m_columns; }
    bool isEmpty() const { return m_rows == 0; }
    qsizetype elementCount() const { return m_values.size(); }

    const FormulaValue& at(qsizetype row, qsizetype column) const { return m_values[row * m_columns + column]; }
    FormulaValue& at(qsizetype row, qsizetype column) { return m_values[row * m_columns + column]; }
    // Row r as it stands (a short row of a ragged array without its padding).
    std::span<const FormulaValue> row(qsizetype r) const {
        return std::span<const FormulaValue>(m_values.constData() + r * m_columns, size_t(rowLength(r)));
    }
    qsizetype rowLength(qsizetype r) const { return m_lengths.isEmpty() ? m_columns : m_lengths[r]; }
    bool isRagged() const { return !m_lengths.isEmpty(); }
    // An array of empty values with this one's rows, columns and row lengths.
    FormulaArray emptyOfSameShape() const;
    // Every element in reading order.
    const QList<FormulaValue>& values() const { return m_values; }

    void reserveRows(qsizetype rows) { m_values.reserve(rows * m_columns); }
    // Adds a row at the bottom. The first row of an array without columns sets
    // the width; a shorter row is padded, a longer one widens every row.
    void appendRow(std::span<const FormulaValue> row);

    bool operator==(const FormulaArray& other) const {
        return m_rows == other.m_rows && m_columns == other.m_columns && m_lengths == other.m_lengths &&
               m_values == other.m_values;
    }

private:
    void widenTo(qsizetype columns);

    void noteLength(qsizetype length);

    QList<FormulaValue> m_values;
    QList<qsizetype> m_lengths; // each row's own length; empty when every row is full
    qsizetype m_rows = 0;
    qsizetype m_columns = 0;
};
