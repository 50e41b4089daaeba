#pragma once

#include "editor/BorderStyle.h"
#include "model/CellFormat.h"

#include <QString>
#include <optional>

class EditorState;

// The editor operations that a window's actions run, each on the active sheet
// and the window's selection. The editor core implements them; the action
// table knows only this list, so it can be checked against a recording fake.
class EditorOperations {
public:
    virtual ~EditorOperations() = default;

    virtual EditorState& state() = 0;

    // Ends the cell entry being typed before a command that leaves its cell
    // or acts on cells; false when the entry was refused (it stays open and
    // the command does nothing).
    virtual bool endEntry() { return true; }

    virtual void insertAutoSum() = 0;
    virtual void insertRowAbove() = 0;
    virtual void insertColumnLeft() = 0;
    virtual void deleteSelectedRow() = 0;
    virtual void deleteSelectedColumn() = 0;
    virtual void toggleMergeCells() = 0;
    virtual void sortColumn(bool ascending) = 0;
    virtual void toggleAutoFilter() = 0;
    virtual void toggleFreezePanes() = 0;
    // Calculates every formula of the workbook, those a stopped calculation
    // left not calculated too (F9).
    virtual void calculateNow() {}
    virtual void toggleBold() = 0;
    virtual void toggleItalic() = 0;
    virtual void toggleUnderline() = 0;
    virtual void toggleStrikethrough() = 0;
    virtual void setAlignment(CellAlignment alignment) = 0;
    // One undo step; "General" is stored as a code like any other.
    virtual void setNumberFormat(int id, const QString& code) = 0;
    virtual void increaseDecimal() = 0;
    virtual void decreaseDecimal() = 0;
    virtual void setBorders(BorderStyle style) = 0;
    virtual void setFillColor(const std::optional<QString>& hex) = 0;
    virtual void setFontColor(const std::optional<QString>& hex) = 0;
    virtual void setFontSize(double points) = 0;
    virtual void toggleWrapText() = 0;
    virtual void cutCell() = 0;
    virtual void copyCell() = 0;
    virtual void pasteCell() = 0;
    virtual void selectAll() = 0;
    virtual void fillDown() = 0;
    virtual void fillRight() = 0;
    // Format > Locked over the selection.
    virtual void toggleLocked() {}
};
