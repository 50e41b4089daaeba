/*
 * Lets user interface code call editor commands without knowing the editor itself. Each member is
 * a public std::function that starts as an empty lambda, so it can be called before anything is
 * assigned. The editor assigns its own handlers, and a call then runs whichever handler is set at
 * that moment. No callback returns a value, so a caller cannot tell whether anything was done.
 */
#pragma once

#include "editor/BorderStyle.h"
#include "model/CellFormat.h"

#include <QString>
#include <functional>
#include <optional>

// The switchboard through which menus, the format bar and the grid's shortcuts
// reach the editor of their window: 58 callbacks, each doing nothing until the
// editor fills it. It holds no other state; replacing a callback notifies no one.
class LumeraEditorActions {
public:
    // To switch a callback off again, assign an empty lambda rather than nullptr: calling an empty
    // std::function throws std::bad_function_call.
    std::function<void()> toggleFind = []() {};
    std::function<void()> zoomIn = []() {};
    std::function<void()> zoomOut = []() {};
    std::function<void()> zoomActual = []() {};
    std::function<void()> insertChart = []() {};
    std::function<void()> exportPDF = []() {};
    std::function<void()> printSheet = []() {};
    std::function<void()> showConditionalFormatting = []() {};
    std::function<void()> openNameManager = []() {};
    std::function<void()> openGoalSeek = []() {};
    std::function<void()> openProtectSheet = []() {};
    std::function<void()> openRemoveDuplicates = []() {};
    std::function<void()> openTextToColumns = []() {};
    std::function<void()> openSparkline = []() {};
    std::function<void()> openSubtotals = []() {};
    std::function<void()> openDataValidation = []() {};
    std::function<void()> openWorkbookProtect = []() {};
    std::function<void()> openDataConsolidation = []() {};
    std::function<void()> openPivotTable = []() {};
    std::function<void()> openScenarioManager = []() {};
    std::function<void()> openSolver = []() {};
    std::function<void()> openMacroEditor = []() {};
    std::function<void()> openInsertFunction = []() {};
    std::function<void()> insertAutoSum = []() {};
    // The row and column commands carry no position, so the handler has to find the place from the
    // editor's own state when it is called.
    std::function<void()> insertRowAbove = []() {};
    std::function<void()> insertColumnLeft = []() {};
    std::function<void()> deleteRow = []() {};
    std::function<void()> deleteColumn = []() {};
    std::function<void()> mergeCells = []() {};
    std::function<void()> sortAscending = []() {};
    std::function<void()> sortDescending = []() {};
    std::function<void()> toggleAutoFilter = []() {};
    std::function<void()> toggleFreezePanes = []() {};
    std::function<void()> calculateNow = []() {};
    std::function<void()> formatNumber = []() {};
    std::function<void()> formatCurrency = []() {};
    std::function<void()> formatPercentage = []() {};
    // The toggles pass no on or off value; the handler must read the current format to know which
    // way to switch.
    std::function<void()> toggleBold = []() {};
    std::function<void()> toggleItalic = []() {};
    std::function<void()> toggleUnderline = []() {};
    std::function<void()> toggleStrikethrough = []() {};
    std::function<void(CellAlignment)> setAlignment = [](CellAlignment) {};
    // The text arrives by reference and may be a temporary of the caller, so a handler that defers
    // its work must copy it first.
    std::function<void(int, const QString&)> setNumberFormatById = [](int, const QString&) {};
    std::function<void()> increaseDecimal = []() {};
    std::function<void()> decreaseDecimal = []() {};
    std::function<void()> showCustomNumberFormat = []() {};
    std::function<void(BorderStyle)> setBordersStyle = [](BorderStyle) {};
    // An absent colour is a separate case from any string, even an empty one, so a handler must
    // test the optional before reading it. The same holds for the text colour.
    std::function<void(const std::optional<QString>&)> setFillColorForSelection = [](const std::optional<QString>&) {};
    std::function<void(const std::optional<QString>&)> setTextColorForSelection = [](const std::optional<QString>&) {};
    std::function<void()> cutCell = []() {};
    std::function<void()> copyCell = []() {};
    std::function<void()> pasteCell = []() {};
    std::function<void()> toggleFormatPainter = []() {};
    // The size is a double, so a fractional size such as 10.5 arrives unrounded.
    std::function<void(double)> setFontSize = [](double) {};
    std::function<void()> toggleWrapText = []() {};
    std::function<void()> selectAll = []() {};
    std::function<void()> fillDown = []() {};
    std::function<void()> fillRight = []() {};
    std::function<void()> pasteSpecial = []() {};
    std::function<void()> toggleLocked = []() {};
};
