#pragma once

#include <QByteArray>
#include <vector>

// The cell metadata of a workbook (its sheetMetadata part): which values of
// a cell's "cm" attribute mark the cell's array formula as a dynamic one, a
// formula whose result spills and whose size follows that result, rather
// than an array formula over the fixed range it names.
class XlsxCellMetadata {
public:
    // The part's records; a part that cannot be read marks nothing (its
    // array formulas keep their ranges).
    static XlsxCellMetadata parse(const QByteArray& xml);

    // True when `cm` (counted from 1, as cells name it) marks a dynamic array.
    bool isDynamicArray(qint64 cm) const {
        return cm >= 1 && cm <= qint64(m_dynamic.size()) && m_dynamic[size_t(cm - 1)];
    }

    // What the writer saves: one record, named by kDynamicArray, marking a
    // dynamic array formula.
    static QByteArray dynamicArrayPart();
    static constexpr int kDynamicArray = 1;

private:
    std::vector<bool> m_dynamic; // by the cell's cm - 1
};
