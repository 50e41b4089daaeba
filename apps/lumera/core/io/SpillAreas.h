#pragma once

#include "model/Sheet.h"
#include "model/SheetRecords.h"

#include <QList>
#include <memory>

class ArrayFormulas;
class SheetCalculator;

// The array each spilling formula of a sheet covers, as a file saves it: the
// formula's cell and the spilled results to its right and below. The size is
// that of the formula's own result, evaluated again against the cells as they
// stand, so two arrays that touch are told apart; only formulas with a
// spilled result beside or below them are evaluated. An array read from a file
// that this program's evaluation does not give (its result differs from what
// the cell shows) keeps the flagged cells beside and below it. An array
// formula covers the range it keeps, as the calculator reads it.
class SpillAreas {
public:
    struct Area {
        int rows = 1;
        int columns = 1;
        // The formula to save for the array when it differs from the cell's:
        // a range the formula reads at its own row or column (=Price*{1,2}
        // beside the column Price) written as its intersection with that row
        // or column, since no program intersects in an array formula.
        QString formula;
        // No formula makes other programs compute the array alike (it
        // intersects a range a name's expression, INDIRECT or a LET binding
        // gives): the cells are saved as the values they show.
        bool valuesOnly = false;
        bool spills() const { return rows > 1 || columns > 1; }
    };

    // The sheet at `index` of `sheets`, read with the workbook's names.
    SpillAreas(const QList<Sheet>& sheets, qsizetype index, const QList<NamedRange>& names = {});
    ~SpillAreas();
    SpillAreas(const SpillAreas&) = delete;
    SpillAreas& operator=(const SpillAreas&) = delete;

    // The array of the formula at (row, col); 1 x 1 when it spills nothing,
    // or when the flagged cells do not bear its result's size out.
    Area at(int row, int col) const;

private:
    const QList<Sheet>& m_sheets;
    qsizetype m_index;
    const QList<NamedRange>& m_names;
    mutable std::unique_ptr<SheetCalculator> m_resolver; // made at the first array
    mutable std::unique_ptr<ArrayFormulas> m_arrayFormulas; // read at the first array formula
};
