#pragma once

#include "editor/CellAccess.h"
#include "editor/CellAddress.h"
#include "formula/FunctionCatalogue.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

struct EditorContext;

// Formula assistance in the editor: the autocomplete list's suggestions and
// their application, the Insert Function browser's pick, and the operations
// of the function-arguments panel (fill the active argument from the grid,
// commit, cancel). Each command is one action on the window's state.
class FunctionCommands {
public:
    explicit FunctionCommands(const std::shared_ptr<EditorContext>& context);

    // The functions offered for the formula text, while a cell is being edited
    // or the formula field has the focus; none otherwise, and none while the
    // text ends in a pointed reference.
    QList<const FunctionDef*> autocompleteSuggestions() const;
    // Replaces the word being typed with the function's name and "(".
    void applyAutocompleteSuggestion(const FunctionDef& function);

    // The browser's pick. A function without arguments becomes "=NAME()" in
    // the formula text of the cell being edited (the selected cell when none
    // is); nothing is committed. Otherwise the arguments panel opens, its
    // first argument filled with the selected range, to write into the cell
    // below the selection (the selected cell itself without a range end).
    // When the cell below lies past the sheet's last allowed row, the panel
    // opens without a target and Insert writes nothing.
    void insertFunction(const FunctionDef& function);

    // A click (or drag) on the grid while the panel is open: the active
    // argument becomes the reference and the grid highlights it. The active
    // argument stays where it is.
    void functionArgsCellSelect(const CellAddress& start, const std::optional<CellAddress>& end);

    // Writes the finished call into the target cell and closes the panel;
    // returns whether it did. Nothing happens without a function or a target,
    // or while the first required argument is empty: Insert, Return in the
    // panel and Return on the grid all obey that.
    bool commitFunctionArgs();

    // Closes the panel, keeping the typed values, the active argument and the
    // target for the next opening.
    void cancelFunctionArgs();

    // "B3" for one cell, "B3:D7" for a range whose end differs from its
    // start; the corners are written as given, not ordered.
    static QString refString(const CellAddress& start, const std::optional<CellAddress>& end);

private:
    // Grows the active sheet, as no edit, until it holds the cell.
    void growActiveSheetToHold(const CellAddress& cell);

    std::shared_ptr<EditorContext> m_context;
    CellAccess m_access;
};
