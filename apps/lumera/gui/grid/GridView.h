#pragma once

#include "grid/GridCellEditor.h"
#include "grid/GridGeometry.h"
#include "grid/GridHit.h"
#include "grid/GridHost.h"
#include "grid/GridPainter.h"
#include "grid/GridRecord.h"
#include "grid/GridSelection.h"

#include <QAbstractScrollArea>
#include <QLoggingCategory>
#include <functional>
#include <optional>

class QMenu;

// The grid's diagnostics, off by default; they name cells, never their content.
Q_DECLARE_LOGGING_CATEGORY(lcGrid)

// The grid of one editor window: a custom-painted scroll area showing the active
// sheet of the host's document from the latest GridRecord. It paints only what
// is visible; its scroll positions are pixels of the content space of
// GridGeometry. It owns no workbook state: everything the user does goes to the
// host's bindings and callbacks, and comes back in the next record.
//
// Scrolling near the far edges asks the host to grow the sheet (100 more rows
// or 10 more columns, never past the grid limits); wrapped text that does not
// fit asks once per row and height for a taller row.
//
// Input: keys move and extend the selection, open the in-cell editor and run
// the editor's actions for their shortcuts; the mouse selects cells, ranges,
// rows and columns, points at cells while a formula is typed, resizes and fits
// columns and rows, drags the fill handle and opens filter, list and outline
// buttons; a secondary click opens the grid's menu.
class GridView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit GridView(GridHost* host, QWidget* parent = nullptr);
    ~GridView() override;

    // Applies the editor's state after a settled change: lays out again when a
    // geometry input or the sheet's shape changed, and repaints only what
    // changed in the picture (a new dash phase alone repaints the copy
    // outline's band).
    void setRecord(const GridRecord& record);
    const GridRecord& record() const { return m_record; }

    GridHost* host() const { return m_host; }
    const Sheet& activeSheet() const;
    const GridGeometry& geometry() const { return m_geometry; }
    // The selection as drawn: the host's, or the one a mouse drag is making.
    GridSelection effectiveSelection() const;

    QPointF scrollOffset() const;
    void setScrollOffset(QPointF offset);
    // The content point shown at a viewport point, frozen panes respected.
    QPointF contentPoint(QPointF viewportPoint) const;
    // The cell shown at a viewport point, or none over the headers or past the sheet.
    std::optional<CellPosition> cellAtViewport(QPointF viewportPoint) const;
    // Where a content rectangle of the given cell shows in the viewport (its pane's offset applied).
    QRectF viewportRect(int col, int row, const QRectF& contentRect) const;

    // The hit under a viewport point (frozen panes and headers as drawn).
    GridHit hitTest(QPointF viewportPoint) const;

    // Keyboard navigation: a step of the current cell, or with `extend` of the
    // selection end; a Ctrl+arrow jump to the edge of a block of filled cells.
    void moveSelection(int dx, int dy, bool extend);
    void jumpToEdge(int dx, int dy, bool extend);
    // Rows a Page Up or Down moves at the current zoom and height.
    int pageStep() const;
    // Scrolls so that the cell shows.
    void scrollToCell(int col, int row);

    // The in-cell editor: shows a cell's stored content in the formula bar;
    // opens, moves or closes the field to match the editing cell.
    void syncFormulaBar(CellPosition cell);
    void syncEditField();
    GridCellEditor* editField() const { return m_editField; }
    // The caret in the whole text of the field editing the cell that has the
    // keyboard (this one or another); none when neither has it.
    std::optional<qsizetype> editCaret() const;
    // Commits the open edit with the formula-bar text and closes the field;
    // false when the entry was refused (the edit stays open).
    bool commitEdit();

    // Runs the editor action of a shortcut; false when the grid has none for it.
    bool runShortcut(const QKeyEvent& event);
    // Measures column `col` as drawn and reports the fitting width.
    void autoFitColumnWidth(int col);

    // The grid's menu for a secondary click at a viewport point: commits an
    // open edit (none when its entry is refused) and moves the selection to a
    // cell outside it. The window's
    // hook lays out the items; without one the grid offers its own.
    QMenu* contextMenuAt(QPointF viewportPoint);
    void setContextMenuHook(std::function<void(QMenu&)> hook) { m_menuHook = std::move(hook); }
    // Fills the menu of a column header (column >= 0) or a row header (row >= 0).
    void setHeaderMenuHook(std::function<void(QMenu&, int column, int row)> hook) { m_headerMenuHook = std::move(hook); }
    // The caret in the whole formula text of another field editing the cell
    // (the formula bar), when that field has the keyboard.
    void setOtherCaretHook(std::function<std::optional<qsizetype>()> hook) { m_otherCaretHook = std::move(hook); }
    // Painted in the viewport after the cells, under the viewport's child
    // widgets (the charts' shadows), given the region being painted; its
    // owner asks for the repaint of what it changes.
    void setUnderlay(std::function<void(QPainter&, const QRegion&)> underlay) { m_underlay = std::move(underlay); }

    // While held the viewport keeps the picture it last painted: cells are
    // being written on other threads and are not read. What asked to paint
    // meanwhile paints once it is released.
    void setPaintHeld(bool held);
    bool isPaintHeld() const { return m_paintHeld; }

    // The accessible description of the selected cell, and its announcement.
    QString selectedCellDescription() const;
    QString selectionAnnouncement() const;

    static constexpr double growthMargin = 200;
    static constexpr int growthRows = 100;
    static constexpr int growthColumns = 10;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    // A selection drag shows its selection live without writing the host's
    // bindings on every move; the mouse handling sets these.
    bool m_isDragging = false;
    std::optional<CellPosition> m_localSelectedCell;
    std::optional<CellPosition> m_localSelectionEnd;

private:
    bool m_paintHeld = false;
    bool m_paintWaited = false; // a paint asked while held
    GridPainter::Frame frame(const GridPalette& palette) const;
    bool sheetShapeChanged(const Sheet& sheet) const;
    void rebuildGeometry();
    void updateScrollBars();
    void checkGrowth();
    void flushRowGrowth();
    // The cells a fill drag will write, outlined while the handle is dragged.
    void paintFillTarget(QPainter& painter, const GridPalette& palette);

    void press(QPointF p, int clickCount, Qt::KeyboardModifiers modifiers);
    void drag(QPointF p);
    void release();
    void updatePointer(QPointF p);
    // The cell under a drag point, clamped to the cell area.
    std::optional<CellPosition> dragCell(QPointF p) const;
    void setSelection(std::optional<CellPosition> anchor, std::optional<CellPosition> end);
    void setEditingCell(std::optional<CellPosition> cell);
    void setFormulaBarText(const QString& text);
    void openEditor(CellPosition cell, const QString& text);
    void typeText(const QString& text);
    // Offers a press to the host's key handler; true when it was handled.
    bool offerKey(const QKeyEvent& event);
    void editorCommand(GridCellEditor::Command command);
    void closeEditField();
    void restoreGridFocus();
    void announceSelectionChange();
    int lastRow() const;
    int lastColumn() const;

    enum class HeaderDrag { None, Rows, Columns };
    bool m_isFillDragging = false;
    std::optional<CellPosition> m_fillDragEnd;
    int m_resizingColumn = -1;
    int m_resizingRow = -1;
    double m_resizeStart = 0;
    double m_resizeOriginalSize = 0;
    std::optional<CellPosition> m_pointDragStart;
    HeaderDrag m_headerDrag = HeaderDrag::None;
    int m_headerDragStart = 0;
    // The header drag points rows or columns into the formula being typed.
    bool m_headerPointing = false;
    GridCellEditor* m_editField = nullptr;
    // A key is being handed to the field: one it leaves comes back up to the
    // grid and must not be handed over again.
    bool m_forwardingKey = false;
    // Cells committed with Tab one after another: the column the row began in,
    // and the cell the last Tab moved to.
    struct TabRun {
        int startColumn;
        CellPosition next;
    };
    std::optional<TabRun> m_tabRun;
    std::function<void(QMenu&)> m_menuHook;
    std::function<void(QMenu&, int, int)> m_headerMenuHook;
    std::function<std::optional<qsizetype>()> m_otherCaretHook;
    std::function<void(QPainter&, const QRegion&)> m_underlay;

    GridHost* m_host;
    GridRecord m_record;
    GridGeometry m_geometry;
    GridPainter m_painter;
    bool m_hasRecord = false;
    // The sheet as last laid out.
    const Sheet* m_laidOutSheet = nullptr;
    int m_laidOutRows = -1;
    int m_laidOutColumns = -1;
    QList<OutlineGroup> m_laidOutGroups;
};
