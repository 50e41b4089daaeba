#pragma once

#include "io/ods/OpenFormula.h"
#include "model/Cell.h"

#include <QString>
#include <memory>
#include <unordered_map>
#include <vector>

class ParsedFormula;

// The file form of the formulas of cells that share one parsed shape (a
// filled column of =C2*D2, a file's shared formula), converted once per
// shape: each cell's own form is the shape's with its relative references
// moved, written without tokenizing or converting the formula again. A save
// knows what a cell's formula writes before it builds it.
class OdsFormulaShapes {
public:
    class Shape {
    public:
        // About the characters at() writes (the digits of a moved row may differ).
        qsizetype length() const { return m_text.size(); }
        // The file form (without "of:=") of the shape read at (row, col):
        // OpenFormula::fromEngine of its text there.
        QString at(int row, int col) const;

    private:
        friend class OdsFormulaShapes;
        const ParsedFormula* m_form = nullptr;
        QString m_text; // the file form at the anchor
        std::vector<OpenFormula::Corner> m_corners;
    };

    // The shape of the cell's formula; null for a formula held as text.
    const Shape* of(const Cell& cell);

private:
    std::unordered_map<const ParsedFormula*, std::unique_ptr<Shape>> m_shapes;
};
