/*
 * Stands in for the editor behind a grid: it keeps a document in memory and stores what the grid
 * reports instead of acting on it. The constructor installs quiet handlers, enough for a view that
 * is only laid out or drawn; recordInput() replaces or adds handlers for tests of keys and mouse.
 * The handlers capture this object, so it has to stay at one address while they are in use.
 */
#pragma once

#include "grid/GridHost.h"
#include "grid/GridRecord.h"

#include <QList>
#include <utility>

// A host that records what the grid asks and holds a document the test edits.
class FakeGridHost : public GridHost {
public:
    // In the initializer the inner doc is the parameter, which is moved into the member of the
    // same name.
    explicit FakeGridHost(LumeraDocument doc = LumeraDocument()) : doc(std::move(doc)) {
        // Accepts every commit and stores nothing, so the document keeps its old value.
        calls.onCellValueCommit = [](CellPosition, const QString&) { return true; };
        calls.onSelectEntireRow = [](int) {};
        calls.onSelectEntireColumn = [](int) {};
        calls.onExpandGrid = [this](int rows, int cols) { expansions.append({rows, cols}); };
        calls.onRowResize = [this](int row, double height) { rowResizes.append({row, height}); };
        // Growth and manual resizing share one list, so a test cannot tell them apart there.
        calls.onRowGrowth = [this](int row, double height) { rowResizes.append({row, height}); };
    }

    // Records every callback the input handling may call, and the shortcuts.
    void recordInput() {
        calls.onCellValueCommit = [this](CellPosition c, const QString& t) {
            commits.append({c, t});
            return true;
        };
        calls.onSelectEntireRow = [this](int row) { log << QStringLiteral("row %1").arg(row); };
        calls.onSelectEntireColumn = [this](int col) { log << QStringLiteral("column %1").arg(col); };
        calls.onColumnResize = [this](int col, double w) { columnResizes.append({col, w}); };
        calls.onResizeEnd = [this] { ++resizeEnds; };
        calls.onDeleteSelection = [this] { log << QStringLiteral("delete"); };
        calls.onFilterColumn = [this](int col) { log << QStringLiteral("filter %1").arg(col); };
        // A single cell is logged as "point B3" and a range as "point B3:C4".
        calls.onFormulaReferenceInsert = [this](CellPosition s, std::optional<CellPosition> e) {
            log << QStringLiteral("point %1%2").arg(s.label(), e ? QStringLiteral(":") + e->label() : QString());
        };
        calls.onFunctionArgCellSelect = [this](CellPosition s, std::optional<CellPosition> e) {
            log << QStringLiteral("argument %1%2").arg(s.label(), e ? QStringLiteral(":") + e->label() : QString());
        };
        calls.onCommitFunctionArgs = [this] { log << QStringLiteral("commit arguments"); };
        calls.onCancelFunctionArgs = [this] { log << QStringLiteral("cancel arguments"); };
        calls.onValidationDropdown = [this](CellPosition c, const QStringList& v) {
            log << QStringLiteral("list %1 %2").arg(c.label(), v.join(u','));
        };
        calls.onFillHandle = [this](CellPosition t) { log << QStringLiteral("fill %1").arg(t.label()); };
        // Makes a handler that logs the given name. It keeps only the pointer, so the name must
        // outlive it, as a string literal does.
        const auto named = [this](const char* name) { return [this, name] { log << QString::fromUtf8(name); }; };
        actions.copyCell = named("copyCell");
        actions.cutCell = named("cutCell");
        actions.pasteCell = named("pasteCell");
        actions.pasteSpecial = named("pasteSpecial");
        actions.selectAll = named("selectAll");
        actions.toggleBold = named("toggleBold");
        actions.fillRight = named("fillRight");
        actions.insertRowAbove = named("insertRowAbove");
        actions.deleteColumn = named("deleteColumn");
    }
    // The method is const but hands out a pointer through which the actions can be changed, which
    // is why that member is mutable.
    LumeraEditorActions* editorActions() const override { return &actions; }

    const LumeraDocument& document() const override { return doc; }
    // Edits the document in place and tells no view; a test that wants the grid to notice passes
    // it a new record.
    void modifyDocument(const std::function<void(LumeraDocument&)>& change) override { change(doc); }
    void setSelectedCell(std::optional<CellPosition> cell) override { selected = cell; }
    void setSelectionEnd(std::optional<CellPosition> cell) override { selectionEnd = cell; }
    void setEditingCell(std::optional<CellPosition> cell) override { editing = cell; }
    void setFormulaBarText(const QString& text) override { formulaBar = text; }
    const GridCallbacks& callbacks() const override { return calls; }

    LumeraDocument doc;
    GridCallbacks calls;
    // The last values the grid wrote. They are kept apart from the view's own record, and an empty
    // one means no such cell.
    std::optional<CellPosition> selected, selectionEnd, editing;
    QString formulaBar;
    // Rows first, then columns, as the grid asked for them.
    QList<std::pair<int, int>> expansions;
    QList<std::pair<int, double>> rowResizes;
    int resizeEnds = 0;
    // Column index and the requested width, in order of arrival; the last entry is where a drag
    // ended.
    QList<std::pair<int, double>> columnResizes;
    QList<std::pair<CellPosition, QString>> commits;
    // One list for many callbacks, so it also proves their order and that nothing else among them
    // was called. Commits and resizes are not in it.
    QStringList log;
    mutable LumeraEditorActions actions;
};
