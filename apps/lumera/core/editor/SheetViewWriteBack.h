#pragma once

#include "editor/CellAccess.h"
#include "editor/CellAddress.h"

#include <functional>
#include <memory>

struct EditorContext;

// Keeps what the user changed in the editor's view of the active sheet with
// the sheet: a column width (points, stored as characters of 7 points), a row
// height, a deleted comment. Each is one undo step and marks the document
// edited. On a protected sheet resizing needs the sheet's format-columns or
// format-rows option; a refused size goes back to the stored one.
class SheetViewWriteBack {
public:
    explicit SheetViewWriteBack(const std::shared_ptr<EditorContext>& context);

    // Writes the editor's current width of `col` (or height of `row`).
    void keepColumnWidth(int col);
    void keepRowHeight(int row);
    // Removes the cell's comment from the editor and the sheet.
    void deleteComment(const CellAddress& cell);
    // Stores `text` as the cell's comment in the editor and the sheet.
    void keepComment(const CellAddress& cell, const QString& text);
    // Stores the editor's auto filter of the active sheet (on or off, its
    // block and choices) with the sheet, so saves keep it. Filtering is no
    // edit: no undo step; a step that puts the sheet back puts its filter back.
    void keepAutoFilter();

private:
    enum class Axis { Columns, Rows };
    void keepSize(Axis axis, int index);
    void commit(const QString& actionName, const std::function<void(Sheet&)>& change);

    std::shared_ptr<EditorContext> m_context;
    CellAccess m_access;
};
