#pragma once

#include "formula/FormulaAdjuster.h"
#include "formula/GridShift.h"
#include "formula/RecordFormulas.h"
#include "model/LumeraDocument.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <optional>
#include <utility>

// Whole rows or columns inserted into or deleted from one sheet, and how that
// moves every coordinate naming the sheet's cells: a coordinate past the edit
// moves with its cell, one in deleted cells is gone (a reference to it becomes
// "#REF!"), and a span grows when rows are inserted inside it and shrinks at
// its edges when some of its rows are deleted. Absolute ("$") references move
// like relative ones: they name the same cells as before.
struct RowColumnShift : GridShift {
    // What apply() changed: the sheets whose cells or records it rewrote (the
    // edited sheet first) and whether the workbook's names changed.
    struct Result {
        QList<int> sheets;
        bool namesChanged = false;
    };

    // A reference into the edited sheet, moved; none for "#REF!".
    std::optional<FormulaAdjuster::Reference> reference(const FormulaAdjuster::Reference& ref) const;
    // The same on the corners of a reference of that kind, in place; false
    // for "#REF!".
    bool moveCorners(bool isRange, bool wholeColumns, bool wholeRows, FormulaAdjuster::Corner& start,
                     FormulaAdjuster::Corner& end) const;
    // Formula text with its references to `sheetName` moved (and references
    // without a sheet, when the formula stands on that sheet); none when no
    // reference changed. With `relativeStays` (a name read relative to the
    // cell using it, which moves itself) a reference with a part along the
    // axis without "$" stays.
    std::optional<QString> formula(const QString& text, const QString& sheetName, bool onSheet,
                                   bool relativeStays = false) const;

    // Makes the edit on sheet `sheetIndex`: its cells, merges, conditional
    // formats, validations, charts, sparklines, comments, sizes, outline
    // groups and pivot tables, the formulas of every sheet (in cells and
    // rules) and the workbook's names. Results are left as they were; the caller recalculates.
    Result apply(LumeraDocument& doc, int sheetIndex) const;

    // Moves the keys of a map of indexes along the axis, dropping deleted ones.
    template <typename T> QMap<int, T> movedKeys(const QMap<int, T>& in) const {
        QMap<int, T> out;
        for (auto it = in.cbegin(); it != in.cend(); ++it) {
            if (const auto i = index(it.key()))
                out.insert(*i, it.value());
        }
        return out;
    }
    QSet<int> movedIndexes(const QSet<int>& in) const;
    // Moves runs of columns along the axis, dropping deleted columns.
    template <typename T> void moveColumns(ColumnRuns<T>& runs) const {
        if (insert)
            runs.insertColumns(at, count);
        else
            runs.removeColumns(at, count);
    }

private:
    void applyToRecords(Sheet& sheet) const;
    // A formula of a rule or a name (see RecordFormulas) with its references
    // into the edited sheet moved; none when it stays.
    std::optional<QString> recordFormula(const QString& text, const RecordFormulas::Site& site, int sheetIndex,
                                         const QString& sheetName) const;
};
