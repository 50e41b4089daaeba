#pragma once

#include "editor/DocumentChange.h"
#include "grid/GridHost.h"
#include "grid/GridRecord.h"

#include <QMap>
#include <QObject>
#include <QSet>

class EditorController;
class GridView;
class QMenu;

// The grid of a window over its editor: builds the GridRecord from the
// editor's state and the active sheet after every settled change, writes the
// grid's bindings into the state, and answers the grid's callbacks with the
// editor's operations. Growing the sheet while scrolling and rows grown for
// wrapped text or large fonts are no edit: they mark nothing modified.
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
    KeyResult handleKey(const KeyPress& press) override;
    bool endEntry(CellPosition cell, const QString& text) override;

private:
    void publish();
    // The rows of the active sheet grown for their fonts, made again for the
    // rows a change touched, or all when the sheet or the defaults changed.
    void refitRows(const DocumentChange& change);
    void fitRowsToFonts(GridRecord& record, const Sheet& sheet) const;

    EditorController* m_editor;
    GridView* m_view;
    GridCallbacks m_callbacks;
    quint64 m_revision = 0;
    quint64 m_revealed = 0; // the last of the selection's reveals scrolled to
    // The auto filter's block, worked out again only when the document or the sheet changed.
    mutable std::optional<RowFilter::Range> m_filterRange;
    mutable quint64 m_filterRangeRevision = 0;
    mutable int m_filterRangeSheet = -1;
    // The active sheet's formulas a stopped recalculation left, gathered
    // again only when the document, the sheet or their count changed.
    std::shared_ptr<const QSet<CellAddress>> notCalculatedOn(const Sheet& sheet) const;
    mutable std::shared_ptr<const QSet<CellAddress>> m_notCalculated;
    mutable quint64 m_notCalculatedRevision = 0;
    mutable QUuid m_notCalculatedSheet;
    mutable qsizetype m_notCalculatedCount = 0;
    QSet<int> m_resizedColumns; // since the last end of a resize
    QSet<int> m_resizedRows;
    struct FontRows {
        QUuid sheet;
        double defaultFontSize = 0;
        std::optional<QString> defaultFontName;
        double defaultRowHeight = 0;
        QMap<int, double> heights; // unzoomed pixels
    };
    mutable std::optional<FontRows> m_fontRows;
};
