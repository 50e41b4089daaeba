#pragma once

#include "GridHost.h"
#include "GridRecord.h"

#include <QList>
#include <utility>

// A host that records what the grid asks and holds a document the test edits.
class FakeGridHost : public GridHost {
public:
    explicit FakeGridHost(LumeraDocument doc = LumeraDocument()) : doc(std::move(doc)) {
        calls.onCellValueCommit = [](CellPosition, const QString&) {};
        calls.onSelectEntireRow = [](int) {};
        calls.onSelectEntireColumn = [](int) {};
        calls.onExpandGrid = [this](int rows, int cols) { expansions.append({rows, cols}); };
        calls.onRowResize = [this](int row, double height) { rowResizes.append({row, height}); };
    }

    const LumeraDocument& document() const override { return doc; }
    void modifyDocument(const std::function<void(LumeraDocument&)>& change) override { change(doc); }
    void setSelectedCell(std::optional<CellPosition> cell) override { selected = cell; }
    void setSelectionEnd(std::optional<CellPosition> cell) override { selectionEnd = cell; }
    void setEditingCell(std::optional<CellPosition> cell) override { editing = cell; }
    void setFormulaBarText(const QString& text) override { formulaBar = text; }
    const GridCallbacks& callbacks() const override { return calls; }

    LumeraDocument doc;
    GridCallbacks calls;
    std::optional<CellPosition> selected, selectionEnd, editing;
    QString formulaBar;
    QList<std::pair<int, int>> expansions;
    QList<std::pair<int, double>> rowResizes;
};
