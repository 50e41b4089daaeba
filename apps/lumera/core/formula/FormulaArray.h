#pragma once

#include "formula/FormulaValue.h"

#include <QList>
#include <initializer_list>
#include <span>

// An array value: rows x columns of values held in one row-major block, so a
// column of a million values is one allocation, not one per row. Always
// rectangular: rows given with different lengths are padded with empty values
// to the longest. Copies share the block until one of them is written.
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
    std::span<const FormulaValue> row(qsizetype r) const {
        return std::span<const FormulaValue>(m_values.constData() + r * m_columns, size_t(m_columns));
    }
    // Every element in reading order.
    const QList<FormulaValue>& values() const { return m_values; }

    void reserveRows(qsizetype rows) { m_values.reserve(rows * m_columns); }
    // Adds a row at the bottom. The first row of an array without columns sets
    // the width; a shorter row is padded, a longer one widens every row.
    void appendRow(std::span<const FormulaValue> row);

    bool operator==(const FormulaArray& other) const {
        return m_rows == other.m_rows && m_columns == other.m_columns && m_values == other.m_values;
    }

private:
    void widenTo(qsizetype columns);

    QList<FormulaValue> m_values;
    qsizetype m_rows = 0;
    qsizetype m_columns = 0;
};
