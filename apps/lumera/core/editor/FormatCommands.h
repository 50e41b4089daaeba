#pragma once

#include "editor/BorderStyle.h"
#include "editor/CellAccess.h"
#include "editor/CellWriter.h"
#include "editor/SheetProtection.h"
#include "model/CellFormat.h"

#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

struct EditorContext;

// The formatting commands over the selection of the active sheet: character
// styles, alignment, colours, fonts, wrapping, borders, number formats,
// decimal steps, clearing and merging. Each is refused as a whole on a
// protected sheet whose options do not allow formatting cells when the
// selection holds a locked cell, edits the document once and leaves one undo
// step that restores format fields only (merging: the merged regions).
class FormatCommands {
public:
    // The most cells of a selection, empty ones included, a command formats:
    // a whole column of the grid. Past it only the cells that hold something
    // take the format, and the window says so.
    static constexpr qint64 kMaxFormattedCells = qint64(1) << 20;

    explicit FormatCommands(const std::shared_ptr<EditorContext>& context);

    // Each cell's own flag is inverted: a bold and a plain cell swap.
    void toggleBold();
    void toggleItalic();
    void toggleUnderline();
    void toggleStrikethrough();
    void toggleWrapText();
    void setAlignment(CellAlignment alignment);
    // Colours are six hexadecimal digits; none removes the colour.
    void setFillColor(const std::optional<QString>& hex);
    void setFontColor(const std::optional<QString>& hex);
    void setFontSize(double points);
    // Run when the user picks a font, never because the selection moved.
    void setFontName(const QString& name);
    // Sets or clears border flags of the selected cells only, never of a
    // neighbour: `Outside` also clears the inner edges.
    void setBorders(BorderStyle style);
    void setNumberFormat(int id, const QString& code);
    // The code alone, stored as given (also when empty); the identifier stays.
    void setNumberFormatCode(const QString& code);
    // One decimal place more or fewer in the code of every selected cell
    // showing a number; general cells become identifier 2. The shown value is
    // left to the display formatting.
    void increaseDecimal();
    void decreaseDecimal();
    // Locks or unlocks the selected cells; nothing while the sheet is
    // protected, whatever its options allow.
    void setLocked(bool locked);
    // Every format field back to a new cell's, the lock kept.
    void clearFormatting();
    // Contents and formats cleared as one step; refused when a selected cell
    // is locked on a protected sheet.
    void clearAll();
    // Merges the selected block, or unmerges it when exactly it is merged;
    // regions overlapping a new merge go.
    void toggleMergeCells();

private:
    // The change of one cell's format; returns false to leave the cell.
    using FormatEdit = std::function<bool(CellFormat& format, const Cell& cell, int row, int col)>;
    // Applies `edit` to every existing selected cell as one command. With
    // `perCell` false the edit depends on the format alone and its result is
    // shared by every cell of the same format. `emptyCellsStay`: the edit
    // leaves empty cells alone, so only cells that hold something are visited
    // (found out by itself when `perCell` is false). Each cell's edit starts
    // from the format it shows. Whole columns selected (every row, no filter
    // on) are formatted as columns, by applyToColumns.
    void apply(const QString& actionName, const FormatEdit& edit, bool perCell = false,
               bool emptyCellsStay = false);
    // Applies `edit` to the formats of the columns of `rect` and to the cells
    // in them that have a format of their own, as one command: no cell is made.
    void applyToColumns(const QString& actionName, const FormatEdit& edit, const QRect& rect);
    // Writes the changes on the active sheet as one edit and one undo step.
    void commit(const QString& actionName, const CellFields& fields, const QRect& rect, QList<CellChange> changes);
    std::optional<QRect> selectedRect() const;
    // The selection's rectangle when the active sheet's protection allows
    // `action` over it; none (and nothing to do) otherwise.
    std::optional<QRect> allowedRect(ProtectedAction action) const;

    std::shared_ptr<EditorContext> m_context;
    CellAccess m_access;
};
