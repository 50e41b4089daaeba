/*
 * Builds array values, grows them row by row and compares them. Rows lie end to end in one block,
 * padded to one width, so an element sits at row * width + column. The builders and appendRow()
 * keep the row count, the held count, the width and the list of row lengths in step with that
 * block. An array with a tail counts more rows than its block holds, so it has to pass through
 * withoutTail() before it can grow.
 */
#include "formula/FormulaArray.h"

#include <algorithm>

FormulaArray::FormulaArray(qsizetype rows, qsizetype columns, const FormulaValue& fill)
    : m_rows(rows), m_held(rows), m_columns(columns) {
    Q_ASSERT(rows >= 0 && columns >= 0);
    m_values.fill(fill, rows * columns);
}

FormulaArray::FormulaArray(QList<FormulaValue> values, qsizetype columns)
    : m_values(std::move(values)), m_columns(columns) {
    Q_ASSERT(columns >= 0);
    if (m_columns == 0) {
        m_values.clear();
        return;
    }
    // Rounds up: five values in two columns make (5 + 2 - 1) / 2 = 3 rows, and the resize adds one
    // empty value. The padded row counts as full, as no lengths are recorded here.
    m_rows = (m_values.size() + m_columns - 1) / m_columns;
    m_held = m_rows;
    m_values.resize(m_rows * m_columns);
}

FormulaArray FormulaArray::withTail(QList<FormulaValue> held, qsizetype rows, FormulaRow tail) {
    const qsizetype columns = tail.size();
    Q_ASSERT(columns > 0 && held.size() % columns == 0 && held.size() / columns <= rows);
    FormulaArray out(std::move(held), columns);
    // A tail of one row saves nothing: that row is held like the others.
    if (out.m_held + 1 == rows) {
        out.m_values.append(tail);
        out.m_held = rows;
    }
    out.m_rows = rows;
    // When every row is held the tail is dropped, so m_tail is empty unless hasTail(); operator==
    // compares the tails directly and depends on that.
    if (out.m_held < rows)
        out.m_tail = std::move(tail);
    return out;
}

FormulaArray FormulaArray::withoutTail() const {
    if (!hasTail())
        return *this;
    FormulaArray out = *this;
    out.m_values.reserve(m_rows * m_columns);
    for (qsizetype r = m_held; r < m_rows; ++r)
        out.m_values.append(m_tail);
    out.m_held = m_rows;
    out.m_tail.clear();
    return out;
}

std::optional<FormulaError> FormulaArray::firstError() const {
    // The tail is looked through once, as its rows are all alike, and second, as they stand below
    // the held ones.
    for (const QList<FormulaValue>* part : {&m_values, &m_tail}) {
        for (const FormulaValue& e : *part) {
            if (e.isError())
                return e.errorValue();
        }
    }
    return std::nullopt;
}

bool FormulaArray::operator==(const FormulaArray& other) const {
    // Lengths count as well: a short row differs from the same row with its padding written out as
    // empty values.
    if (m_rows != other.m_rows || m_columns != other.m_columns || m_lengths != other.m_lengths)
        return false;
    if (m_held == other.m_held)
        return m_values == other.m_values && m_tail == other.m_tail;
    // One side may hold as rows what the other keeps as its tail, so the blocks differ in size
    // though the elements agree; at() reads both alike.
    for (qsizetype r = 0; r < m_rows; ++r) {
        for (qsizetype c = 0; c < m_columns; ++c) {
            if (!(at(r, c) == other.at(r, c)))
                return false;
        }
    }
    return true;
}

FormulaArray::FormulaArray(std::initializer_list<FormulaRow> rows)
    : FormulaArray(fromRows(std::span<const FormulaRow>(rows.begin(), rows.size()))) {}

FormulaArray FormulaArray::fromRows(std::span<const FormulaRow> rows) {
    FormulaArray out;
    for (const FormulaRow& row : rows)
        out.m_columns = std::max(out.m_columns, row.size());
    out.m_rows = qsizetype(rows.size());
    out.m_held = out.m_rows;
    out.m_values.reserve(out.m_rows * out.m_columns);
    for (const FormulaRow& row : rows) {
        out.m_values.append(row);
        out.m_values.resize(out.m_values.size() + out.m_columns - row.size());
        // The first short row records the lengths of all rows at once, so the list is either empty
        // or has one entry per row: rows of 3 and 1 values store six values and the lengths {3,
        // 1}.
        if (row.size() != out.m_columns && out.m_lengths.isEmpty()) {
            out.m_lengths.reserve(out.m_rows);
            for (const FormulaRow& each : rows)
                out.m_lengths.append(each.size());
        }
    }
    return out;
}

FormulaArray FormulaArray::emptyOfSameShape() const {
    // Allocates the held rows only; the full row count is set afterwards, with a tail of empty
    // values to cover the difference.
    FormulaArray out(m_held, m_columns);
    out.m_lengths = m_lengths;
    out.m_rows = m_rows;
    if (hasTail())
        out.m_tail.resize(m_columns);
    return out;
}

// Records the length of the row being appended (row m_rows), once the width
// is known; lengths are kept only while some row is short.
void FormulaArray::noteLength(qsizetype length) {
    if (m_lengths.isEmpty() && length == m_columns)
        return;
    if (m_lengths.isEmpty())
        m_lengths.fill(m_columns, m_rows);
    m_lengths.append(length);
}

void FormulaArray::widenTo(qsizetype columns) {
    Q_ASSERT(!hasTail());
    if (columns <= m_columns)
        return;
    // A wider row moves the start of every later one from r * m_columns to r * columns, so the
    // rows are copied one by one into a new block and the gaps stay empty.
    QList<FormulaValue> wider(m_rows * columns);
    for (qsizetype r = 0; r < m_rows; ++r)
        std::copy_n(m_values.constData() + r * m_columns, m_columns, wider.begin() + r * columns);
    m_values = std::move(wider);
    // The rows so far keep their lengths: they are now shorter than the width.
    if (m_lengths.isEmpty() && m_rows > 0)
        m_lengths.fill(m_columns, m_rows);
    m_columns = columns;
}

void FormulaArray::appendRow(std::span<const FormulaValue> row) {
    // The width has to be final before noteLength() compares against it, and both calls take
    // m_rows as the rows already there, so it is raised last. Three values appended to a single
    // row of two give the lengths {2}, then {2, 3}.
    widenTo(qsizetype(row.size()));
    noteLength(qsizetype(row.size()));
    m_values.reserve(m_values.size() + m_columns);
    for (const FormulaValue& v : row)
        m_values.append(v);
    m_values.resize(m_values.size() + m_columns - qsizetype(row.size()));
    ++m_rows;
    ++m_held;
}
