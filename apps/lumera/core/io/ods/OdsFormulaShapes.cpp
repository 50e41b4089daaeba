/*
 * Converts a shared formula to file form once, at its anchor, and derives the text of the other
 * cells by splicing moved references into it. of() caches one Shape per ParsedFormula, keyed by
 * pointer, and at() then needs only the recorded corners, going back to a full conversion when a
 * reference leaves the sheet.
 */
#include "io/ods/OdsFormulaShapes.h"

#include "formula/ParsedFormula.h"
#include "model/GridLimits.h"
#include "model/LumeraDocument.h"

const OdsFormulaShapes::Shape* OdsFormulaShapes::of(const Cell& cell) {
    const auto* form = dynamic_cast<const ParsedFormula*>(cell.sharedFormula());
    if (!form)
        return nullptr;
    const auto known = m_shapes.find(form);
    if (known != m_shapes.end())
        return known->second.get();
    const QString text = form->textAt(form->anchorRow(), form->anchorCol());
    // The entry is made before the text is checked, so a shape that starts with "=" stays cached
    // as null and later lookups return null at once.
    std::unique_ptr<Shape>& shape = m_shapes[form];
    // A text kept with its "=" is written as the cell's own.
    if (text.startsWith(u'='))
        return nullptr;
    shape = std::make_unique<Shape>();
    shape->m_form = form;
    shape->m_text = OpenFormula::fromEngine(text, &shape->m_corners);
    return shape.get();
}

QString OdsFormulaShapes::Shape::at(int row, int col) const {
    const int rowDelta = row - m_form->anchorRow();
    const int colDelta = col - m_form->anchorCol();
    if ((rowDelta == 0 && colDelta == 0) || m_corners.empty())
        return m_text;
    QString out;
    out.reserve(m_text.size() + 8);
    qsizetype copied = 0;
    for (const OpenFormula::Corner& corner : m_corners) {
        // Rows and columns are zero-based: C2 has row 1, so one row below the anchor it becomes 2
        // and is written as C3. An absolute part keeps its value.
        const int c = corner.hasCol && !corner.absCol ? corner.col + colDelta : corner.col;
        const int r = corner.hasRow && !corner.absRow ? corner.row + rowDelta : corner.row;
        // Pushed off the sheet: "#REF!" in its place, as the engine's text has it.
        if (c < 0 || c >= kMaxColumns || r < 0 || r >= kMaxRows)
            return OpenFormula::fromEngine(m_form->textAt(row, col));
        out += QStringView(m_text).mid(copied, corner.begin - copied);
        if (corner.hasCol) {
            if (corner.absCol)
                out += u'$';
            out += LumeraDocument::columnLetter(c);
        }
        if (corner.hasRow) {
            if (corner.absRow)
                out += u'$';
            out += QString::number(r + 1);
        }
        copied = corner.end;
    }
    out += QStringView(m_text).mid(copied);
    return out;
}
