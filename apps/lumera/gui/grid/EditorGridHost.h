#pragma once

#include "GridHost.h"
#include "GridRecord.h"

#include <QObject>

class EditorController;
class GridView;

// The grid of a window over its editor: builds the GridRecord from the
// editor's state and the active sheet after every settled change, writes the
// grid's bindings into the state, and answers the grid's callbacks with the
// editor operations that exist. Growing the sheet while scrolling is no edit:
// it marks nothing modified.
class EditorGridHost : public QObject, public GridHost {
    Q_OBJECT
public:
    EditorGridHost(EditorController* editor, QWidget* parentWidget);

    GridView* view() const { return m_view; }
    GridRecord buildRecord() const;

    const LumeraDocument& document() const override;
    void modifyDocument(const std::function<void(LumeraDocument&)>& change) override;
    void setSelectedCell(std::optional<CellPosition> cell) override;
    void setSelectionEnd(std::optional<CellPosition> cell) override;
    void setEditingCell(std::optional<CellPosition> cell) override;
    void setFormulaBarText(const QString& text) override;
    const GridCallbacks& callbacks() const override { return m_callbacks; }
    LumeraEditorActions* editorActions() const override;

    // Copies the active sheet's stored column widths (characters, 7 pixels
    // each) and row heights into the editor's state.
    void loadSheetSizes();

private:
    void publish();

    EditorController* m_editor;
    GridView* m_view;
    GridCallbacks m_callbacks;
    quint64 m_revision = 0;
};
