/*
 * Shows one sheet in a scroll area and turns mouse, key and input-method events into selections,
 * edits, resizes and formula references for a GridHost. State arrives through setRecord, which
 * compares the new record with the last to decide what to lay out, scroll or repaint. Selection
 * and edit changes made here go into m_record first and then to the host, so the next step can
 * read them at once. A mouse gesture runs press, drag, release, and the members press sets choose
 * the branch the other two take. contentPoint maps viewport points to the geometry and
 * viewportRect maps cell rectangles back.
 */
#include "grid/GridView.h"

#include "editor/EdgeJump.h"
#include "editor/FillHandle.h"
#include "editor/KeyEventPress.h"
#include "grid/ColumnFit.h"
#include "grid/GridAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTimer>
#include <cmath>

// The default level is warning, so the qCDebug lines below print nothing until a logging rule
// turns debug output on for this category.
Q_LOGGING_CATEGORY(lcGrid, "lumera.grid", QtWarningMsg)

namespace {

// What the formula bar shows for a cell: "=" and its formula, else its raw value.
QString storedText(const Cell& cell) {
    return cell.hasFormula() ? QStringLiteral("=") + cell.formula() : cell.value();
}

} // namespace

GridView::GridView(GridHost* host, QWidget* parent) : QAbstractScrollArea(parent), m_host(host) {
    Q_ASSERT(host);
    GridAccessible::install();
    // A click takes the keyboard only when it selects (see mousePressEvent):
    // pointing at cells while a formula is typed leaves it in the text field.
    setFocusPolicy(Qt::TabFocus);
    // Lets text committed by an input method reach inputMethodEvent while a cell is selected and
    // no field is open.
    setAttribute(Qt::WA_InputMethodEnabled);
    // Without tracking, Qt sends moves only while a button is held, and updatePointer could not
    // show the resize cursor over a header border.
    viewport()->setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    // Lays out a default record at once, so m_geometry can be used before the host sends anything.
    // It also sets m_hasRecord, so the first record from the host is already compared with this
    // one.
    setRecord(GridRecord{});
}

GridView::~GridView() = default;

const Sheet& GridView::activeSheet() const {
    return GridHost::activeSheet(m_host->document(), m_record.activeSheetIndex);
}

GridSelection GridView::effectiveSelection() const {
    // While cells are dragged over, the selection lives in the two local members. The record and
    // the host get it in release(), not on every mouse move, so drawing has to read it from here.
    if (m_isDragging)
        return {m_localSelectedCell, m_localSelectionEnd};
    // The selection around a cell being edited belongs to that cell's sheet:
    // a sheet shown for pointing draws none at the same address.
    if (m_record.editingOnOtherSheet)
        return {};
    return m_record.selection();
}

// Compares the sheet with what rebuildGeometry noted down, to catch rows, columns or outline
// groups that changed in the document while the record's own layout inputs stayed equal.
// m_laidOutSheet is only compared as an address here, not read through.
bool GridView::sheetShapeChanged(const Sheet& sheet) const {
    return &sheet != m_laidOutSheet || GridGeometry::sheetRows(sheet) != m_laidOutRows ||
           GridGeometry::sheetColumns(sheet) != m_laidOutColumns || sheet.outlineGroups != m_laidOutGroups;
}

// The new record is stored before anything else because syncEditField, frame and
// announceSelectionChange all read m_record; the old one is kept just for the comparisons. The
// order below matters: geometry, then scroll ranges, then scrolling to the selected cell, then
// repainting.
void GridView::setRecord(const GridRecord& record) {
    const GridRecord old = std::exchange(m_record, record);
    const bool first = !m_hasRecord;
    if (old.editingCell != record.editingCell || old.editingOnOtherSheet != record.editingOnOtherSheet)
        syncEditField();
    else if (m_editField) {
        // pointedTail counts the characters left after the reference. With "=SUM(B2:B3)", 11
        // characters, and a tail of 1, the caret goes to 10, just before the closing bracket.
        m_editField->showText(record.formulaBarText); // a reference pointed at lands in the field
        // Pointed inside the formula: the caret stands after the reference.
        if (record.pointedTail > 0 && old.formulaBarText != record.formulaBarText)
            m_editField->setWholeCaret(record.formulaBarText.size() - record.pointedTail);
    }
    // A selection made by setSelection is already in the old record, so it is not announced a
    // second time when the host sends it back unchanged.
    if (!first && (old.selectedCell != record.selectedCell || old.selectionEnd != record.selectionEnd ||
                   old.rangeAnchor != record.rangeAnchor))
        announceSelectionChange();
    m_hasRecord = true;
    const Sheet& sheet = activeSheet();
    // With filter values in force, a changed cell value can hide or show rows while the sheet
    // keeps its size. Every new document revision therefore rebuilds the geometry in that case.
    const bool filtered = record.autoFilterEnabled && !record.autoFilterValues.isEmpty();
    if (first || GridRecord::geometryInputsDiffer(old, record) || sheetShapeChanged(sheet) ||
        (filtered && old.documentRevision != record.documentRevision)) {
        rebuildGeometry();
        // Must come before the scrollToCell below. A scroll bar clamps its value to its range, so
        // on a longer sheet a far cell would be cut short at the end of the previous sheet.
        updateScrollBars();
    }
    // Another sheet opens where its selected cell is, not where the last one was scrolled to.
    if (!first && old.activeSheetIndex != record.activeSheetIndex && record.selectedCell)
        scrollToCell(record.selectedCell->col, record.selectedCell->row);
    if (first || GridRecord::drawnStateDiffers(old, record)) {
        viewport()->update();
        return;
    }
    // When nothing but the phase of the copy outline moved, the repaint is limited to the band
    // around that outline, so a running animation does not redraw the whole grid at each step.
    if (old.marchingAntsPhase != record.marchingAntsPhase) {
        const GridPalette palette = GridPalette::forWidget(this, m_record.gridLineColorHex);
        viewport()->update(GridPainter::copyOutlineBand(frame(palette)));
    }
}

// The geometry and the notes on what it was built from are set together. If one were updated
// without the other, sheetShapeChanged would miss a stale layout or ask for a rebuild on every
// record.
void GridView::rebuildGeometry() {
    const Sheet& sheet = activeSheet();
    m_geometry = GridGeometry(m_record, sheet);
    m_laidOutSheet = &sheet;
    m_laidOutRows = GridGeometry::sheetRows(sheet);
    m_laidOutColumns = GridGeometry::sheetColumns(sheet);
    m_laidOutGroups = sheet.outlineGroups;
}

void GridView::updateScrollBars() {
    const QSize view = viewport()->size();
    const auto range = [](double content, int visible) {
        // Rounded up so the last fraction of a pixel can still be scrolled to: content 1000.4 wide
        // in a viewport of 800 gives 201. Content smaller than the viewport gives 0, which hides
        // the bar under the as-needed policy.
        return int(std::max(0.0, std::ceil(content - visible)));
    };
    horizontalScrollBar()->setRange(0, range(m_geometry.contentWidth(), view.width()));
    verticalScrollBar()->setRange(0, range(m_geometry.contentHeight(), view.height()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setPageStep(view.height());
    // A horizontal step is half a default column and a vertical step one base row, both at the
    // current zoom: a default width of 80 at zoom 1.5 steps by 60 pixels.
    horizontalScrollBar()->setSingleStep(int(std::lround(m_record.defaultColumnWidth * m_geometry.zoom() / 2)));
    verticalScrollBar()->setSingleStep(int(std::lround(m_record.baseCellHeight * m_geometry.zoom())));
}

QPointF GridView::scrollOffset() const {
    return QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

// Offsets are rounded to whole pixels, and the bars clamp them to their ranges, so callers may ask
// for a point past either end. A value that really changes comes back through scrollContentsBy.
void GridView::setScrollOffset(QPointF offset) {
    horizontalScrollBar()->setValue(int(std::lround(offset.x())));
    verticalScrollBar()->setValue(int(std::lround(offset.y())));
}

QPointF GridView::contentPoint(QPointF p) const {
    const QPointF scroll = scrollOffset();
    // Headers and frozen panes stay put, so a point over them is not shifted, and each axis is
    // judged by itself. With no frozen columns, a row header 40 wide and a scroll of 100, x = 30
    // stays 30 while x = 50 becomes 150.
    const double frozenRight = m_record.frozenColumns > 0 ? m_geometry.columnX(m_record.frozenColumns)
                                                          : m_geometry.rowHeaderWidth();
    const double frozenBottom =
        m_record.frozenRows > 0 ? m_geometry.rowY(m_record.frozenRows) : m_geometry.headerHeight();
    const double x = p.x() < frozenRight ? p.x() : p.x() + scroll.x();
    const double y = p.y() < frozenBottom ? p.y() : p.y() + scroll.y();
    return QPointF(x, y);
}

std::optional<CellPosition> GridView::cellAtViewport(QPointF p) const {
    // Header points are turned away before the mapping, because contentPoint leaves them unshifted
    // and they belong to no cell. hitTest sorts them out separately.
    if (p.x() < m_geometry.rowHeaderWidth() || p.y() < m_geometry.headerHeight())
        return std::nullopt;
    return m_geometry.cellAt(contentPoint(p));
}

// The way back from contentPoint: col and row decide, axis by axis, whether the rectangle moves
// with the scroll or sits in a frozen pane. For a range, pass its top left cell.
QRectF GridView::viewportRect(int col, int row, const QRectF& contentRect) const {
    const QPointF scroll = scrollOffset();
    const double dx = col < m_record.frozenColumns ? 0 : scroll.x();
    const double dy = row < m_record.frozenRows ? 0 : scroll.y();
    return contentRect.translated(-dx, -dy);
}

GridPainter::Frame GridView::frame(const GridPalette& palette) const {
    return GridPainter::Frame{m_record,       activeSheet(),
                              m_geometry,     palette,
                              effectiveSelection(), scrollOffset(),
                              QSizeF(viewport()->size()), m_host->document().date1904};
}

void GridView::setPaintHeld(bool held) {
    if (m_paintHeld == held)
        return;
    m_paintHeld = held;
    // The exchange clears the note as it reads it, so however many paints were turned away while
    // held, letting go costs one repaint, and none if nothing was asked for.
    if (!held && std::exchange(m_paintWaited, false))
        viewport()->update();
}

void GridView::paintEvent(QPaintEvent* event) {
    // The viewport paints opaque and fills no background of its own: not
    // painting leaves the last picture on screen, never a blank.
    if (m_paintHeld) {
        m_paintWaited = true;
        return;
    }
    QPainter painter(viewport());
    const GridPalette palette = GridPalette::forWidget(this, m_record.gridLineColorHex);
    // The grid's opaque picture goes first; the fill preview and m_underlay are drawn over it and
    // would be covered if they came earlier.
    m_painter.paint(painter, frame(palette));
    paintFillTarget(painter, palette);
    if (m_underlay)
        m_underlay(painter, event->region());
    flushRowGrowth();
}

// Outlines the cells a fill would reach if the button were let go now. The block is the selected
// range, or the selected cell alone; targetArea may find nothing to fill for the cell under the
// pointer, and then nothing is drawn.
void GridView::paintFillTarget(QPainter& painter, const GridPalette& palette) {
    if (!m_isFillDragging || !m_fillDragEnd || !m_record.selectedCell)
        return;
    const CellPosition a = *m_record.anchor();
    const CellPosition e = m_record.selectionEnd.value_or(a);
    const QRect block = cellSpan(a, e);
    const std::optional<QRect> area = FillHandle::targetArea(block, *m_fillDragEnd);
    if (!area)
        return;
    const QRectF content = m_geometry.rangeRect(area->left(), area->top(), area->right(), area->bottom());
    QPen pen(palette.accent, 1.5, Qt::DashLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(viewportRect(area->left(), area->top(), content).adjusted(0.5, 0.5, -0.5, -0.5));
}

void GridView::flushRowGrowth() {
    // The painter reports rows that need more height while it paints. The list is taken out of it
    // and moved into the timer's closure, so a later paint can collect a new one, and Qt drops the
    // call if the view is destroyed first.
    std::vector<std::pair<int, double>> growth = m_painter.takeRowGrowth();
    if (growth.empty())
        return;
    // Asked after the paint, never during it.
    QTimer::singleShot(0, this, [this, growth = std::move(growth)] {
        if (const auto& grow = m_host->callbacks().onRowGrowth)
            for (const auto& [row, height] : growth)
                grow(row, height);
    });
}

void GridView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The ranges come first: a larger viewport shortens them and can pull the scroll offset back,
    // and checkGrowth reads that offset.
    updateScrollBars();
    checkGrowth();
}

// The distances are not used. Headers and frozen panes do not move with the rest, so shifting the
// old picture would misplace them, and the viewport is redrawn instead.
void GridView::scrollContentsBy(int, int) {
    viewport()->update();
    // The edit field is a child widget of the viewport and does not follow painted content, so it
    // is put back over its cell by hand. The inset of one pixel leaves the cell's edge showing.
    if (m_editField && m_record.editingCell) {
        const CellPosition c = *m_record.editingCell;
        m_editField->setGeometry(viewportRect(c.col, c.row, m_geometry.cellRect(c.col, c.row))
                                     .adjusted(1, 1, -1, -1)
                                     .toRect());
    }
    checkGrowth();
}

// Runs on each scroll and resize and asks the host for more rows or columns once the view comes
// within growthMargin of the end of the content. Both sizes are sent even when one of them grows.
// At kMaxRows or kMaxColumns the wanted size no longer exceeds the present one, so the requests
// stop.
void GridView::checkGrowth() {
    const auto& expand = m_host->callbacks().onExpandGrid;
    if (!expand)
        return;
    const Sheet& sheet = activeSheet();
    const int rows = GridGeometry::sheetRows(sheet);
    const int cols = GridGeometry::sheetColumns(sheet);
    const QPointF scroll = scrollOffset();
    const QSize view = viewport()->size();
    int wantRows = rows;
    int wantCols = cols;
    if (scroll.y() + view.height() > m_geometry.contentHeight() - growthMargin)
        wantRows = std::min(rows + growthRows, kMaxRows);
    if (scroll.x() + view.width() > m_geometry.contentWidth() - growthMargin)
        wantCols = std::min(cols + growthColumns, kMaxColumns);
    if (wantRows > rows || wantCols > cols)
        expand(wantRows, wantCols);
}

void GridView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    // Colours are taken from the widget anew at each paint, so a repaint is all that a change of
    // palette or style needs.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        viewport()->update();
}

void GridView::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    // Take the keyboard once on screen.
    QTimer::singleShot(0, this, [self = QPointer<GridView>(this)] {
        // Deferred until the event loop runs again, by which time the window may have been hidden
        // once more, so its visibility is asked at that moment.
        if (self && self->window()->isVisible())
            self->setFocus(Qt::OtherFocusReason);
    });
}

// ---- state written through the host, kept in the record until it comes back

void GridView::setSelection(std::optional<CellPosition> anchor, std::optional<CellPosition> end) {
    // Worked out before the members are overwritten. Setting the same selection again, as a header
    // drag does while it stays on one row, still reaches the host but is not announced. A leftover
    // rangeAnchor counts as a change because it is cleared below.
    const bool changed =
        anchor != m_record.selectedCell || end != m_record.selectionEnd || m_record.rangeAnchor.has_value();
    m_record.selectedCell = anchor;
    m_record.selectionEnd = end;
    m_record.rangeAnchor.reset();
    m_host->setSelectedCell(anchor);
    m_host->setSelectionEnd(end);
    if (changed)
        announceSelectionChange();
    viewport()->update();
}

// m_record already holds the cell when the host's record comes back, so setRecord sees no
// difference and leaves the field alone. Callers must open or close the field themselves with
// syncEditField or closeEditField.
void GridView::setEditingCell(std::optional<CellPosition> cell) {
    m_record.editingCell = cell;
    m_host->setEditingCell(cell);
}

void GridView::setFormulaBarText(const QString& text) {
    m_record.formulaBarText = text;
    m_host->setFormulaBarText(text);
}

// At least 0 even for an empty sheet. moveSelection passes it to std::clamp, which is undefined
// when the upper bound is below the lower one.
int GridView::lastRow() const {
    return std::max(GridGeometry::sheetRows(activeSheet()) - 1, 0);
}

int GridView::lastColumn() const {
    return std::max(GridGeometry::sheetColumns(activeSheet()) - 1, 0);
}

// ---- keys

int GridView::pageStep() const {
    // Two rows fewer than the viewport's height would hold, so some rows stay in sight across a
    // page: 500 pixels at 20 a row gives 25 - 2 = 23. A very low viewport still moves by one row.
    const double row = m_record.baseCellHeight * m_geometry.zoom();
    return std::max(1, int(viewport()->height() / row) - 2);
}

void GridView::scrollToCell(int col, int row) {
    const QRectF r = viewportRect(col, row, m_geometry.cellRect(col, row));
    const double left = m_record.frozenColumns > 0 ? m_geometry.columnX(m_record.frozenColumns)
                                                   : m_geometry.rowHeaderWidth();
    const double top =
        m_record.frozenRows > 0 ? m_geometry.rowY(m_record.frozenRows) : m_geometry.headerHeight();
    const QSize view = viewport()->size();
    QPointF scroll = scrollOffset();
    // A cell past the right edge is brought in by its overshoot, but no further than would put its
    // left edge at the start of the scrolling area. With that start at 40 and a view 400 wide, a
    // cell from 300 to 450 scrolls by 50; one from 100 to 1100 scrolls by 60, not 700, and shows
    // its beginning. A frozen column needs no scrolling.
    if (col >= m_record.frozenColumns) {
        if (r.left() < left)
            scroll.rx() -= left - r.left();
        else if (r.right() > view.width())
            scroll.rx() += std::min(r.right() - view.width(), r.left() - left);
    }
    if (row >= m_record.frozenRows) {
        if (r.top() < top)
            scroll.ry() -= top - r.top();
        else if (r.bottom() > view.height())
            scroll.ry() += std::min(r.bottom() - view.height(), r.top() - top);
    }
    setScrollOffset(scroll);
}

// Without a selected cell any move selects the first cell, whatever the direction. The target is
// clamped to the sheet. When extending, the anchor stays and the far corner moves: B2 to B4 with
// one step up becomes B2 to B3, and the formula bar keeps its text because the active cell has not
// been left.
void GridView::moveSelection(int dx, int dy, bool extend) {
    if (!m_record.selectedCell) {
        setSelection(CellPosition{0, 0}, std::nullopt);
        return;
    }
    // Extending moves the far corner, as the editor's own keys do.
    const CellPosition from = extend ? m_record.selectionEnd.value_or(*m_record.selectedCell) : *m_record.selectedCell;
    const CellPosition to{std::clamp(from.col + dx, 0, lastColumn()), std::clamp(from.row + dy, 0, lastRow())};
    if (extend) {
        setSelection(m_record.anchor(), to);
    } else {
        setSelection(to, std::nullopt);
        syncFormulaBar(to);
    }
    scrollToCell(to.col, to.row);
}

// Works like moveSelection, with EdgeJump choosing the target from the sheet's content. Without a
// selected cell there is no starting point, and nothing happens.
void GridView::jumpToEdge(int dx, int dy, bool extend) {
    if (!m_record.selectedCell)
        return;
    const CellPosition from = extend ? m_record.selectionEnd.value_or(*m_record.selectedCell) : *m_record.selectedCell;
    const CellPosition to = EdgeJump::target(activeSheet(), from, dx, dy);
    if (extend) {
        setSelection(m_record.anchor(), to);
    } else {
        setSelection(to, std::nullopt);
        syncFormulaBar(to);
    }
    scrollToCell(to.col, to.row);
}

namespace {

// The action of a grid shortcut, or none. Ctrl+Shift+C and Ctrl+Shift+R belong
// to the menu bar (insert column, insert row).
std::function<void()>* shortcutAction(LumeraEditorActions& a, const QKeyEvent& e) {
    // Returns the address of the action instead of running it, so event() and the edit field can
    // ask whether a key is a shortcut without side effects. Ctrl together with Alt is refused: on
    // Windows AltGr arrives that way, and it is used to type characters.
    const Qt::KeyboardModifiers m = e.modifiers() & ~Qt::KeypadModifier;
    if (!(m & Qt::ControlModifier) || (m & (Qt::AltModifier | Qt::MetaModifier)))
        return nullptr;
    const bool shift = m & Qt::ShiftModifier;
    switch (e.key()) {
    case Qt::Key_C:
        return shift ? nullptr : &a.copyCell;
    case Qt::Key_X:
        return &a.cutCell;
    case Qt::Key_V:
        return shift ? &a.pasteSpecial : &a.pasteCell;
    case Qt::Key_A:
        return &a.selectAll;
    case Qt::Key_B:
        return &a.toggleBold;
    case Qt::Key_I:
        return &a.toggleItalic;
    case Qt::Key_U:
        return &a.toggleUnderline;
    case Qt::Key_D:
        return &a.fillDown;
    case Qt::Key_R:
        return shift ? nullptr : &a.fillRight;
    default:
        return nullptr;
    }
}

} // namespace

bool GridView::runShortcut(const QKeyEvent& event) {
    LumeraEditorActions* actions = m_host->editorActions();
    if (!actions)
        return false;
    std::function<void()>* action = shortcutAction(*actions, event);
    if (!action)
        return false;
    (*action)();
    return true;
}

bool GridView::event(QEvent* e) {
    // Accepting the override tells Qt to deliver the key as an ordinary press, so a menu shortcut
    // with the same keys does not take it. During an edit the field makes this claim itself
    // through claimsShortcut.
    if (e->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (!m_record.editingCell && m_host->editorActions() && shortcutAction(*m_host->editorActions(), *key)) {
            e->accept();
            return true;
        }
    }
    // Tab moves the selection before focus navigation sees it.
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

// A key is offered in a fixed order: the open edit field, the host's key handler, the shortcuts,
// the keys handled in the switch, and last plain text, which starts an edit. Each taker returns,
// so a key is acted on once.
void GridView::keyPressEvent(QKeyEvent* e) {
    if (m_record.editingCell) {
        // Keys typed before the field took the keyboard belong to it. The
        // field cannot take the keyboard while the window is not the active
        // one (after a dialog closed, on a display with no window manager),
        // and a key it leaves (Down) comes back here: it is handed over once.
        if (m_editField && m_editField->isVisible() && !m_editField->hasFocus() && !m_forwardingKey) {
            m_editField->setFocus(Qt::OtherFocusReason);
            // sendEvent runs at once, and Qt passes a key the field ignores up to its parents, so
            // this method can be entered again before the call returns. The flag then leads to
            // ignore() instead of another round, and the rollback clears it on the way out.
            const QScopedValueRollback forwarding(m_forwardingKey, true);
            QApplication::sendEvent(m_editField, e);
            return;
        }
        e->ignore();
        return;
    }
    if (m_record.showFunctionArgsDialog)
        qCDebug(lcGrid) << "key in the function-arguments panel" << e->key();
    // Return and Escape answer the function-arguments panel while it is open;
    // every other press goes to the editor's key handler first.
    const bool panelKey = m_record.showFunctionArgsDialog &&
                          (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape);
    if (!panelKey && offerKey(*e))
        return;
    if (runShortcut(*e))
        return;
    const Qt::KeyboardModifiers m = e->modifiers();
    const bool shift = m & Qt::ShiftModifier;
    const bool ctrl = m & Qt::ControlModifier;
    const GridCallbacks& calls = m_host->callbacks();
    // What arrives here was left alone by the host's handler and the shortcut table, or is an
    // answer to the open function-arguments panel.
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_record.showFunctionArgsDialog) {
            qCDebug(lcGrid) << "Return commits the function arguments";
            if (calls.onCommitFunctionArgs)
                calls.onCommitFunctionArgs();
        } else if (m_record.selectedCell) {
            // Return edits with the formula bar text as it stands; F2 below loads the stored text
            // of the cell first.
            setEditingCell(m_record.selectedCell);
            syncEditField();
        }
        return;
    case Qt::Key_Escape:
        if (m_record.showFunctionArgsDialog) {
            qCDebug(lcGrid) << "Escape cancels the function arguments";
            if (calls.onCancelFunctionArgs)
                calls.onCancelFunctionArgs();
        }
        return;
    case Qt::Key_Tab:
        moveSelection(shift ? -1 : 1, 0, false);
        return;
    case Qt::Key_Backtab:
        moveSelection(-1, 0, false);
        return;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        if (calls.onDeleteSelection)
            calls.onDeleteSelection();
        // The selection does not move on a delete, so no syncFormulaBar follows and the bar has to
        // be emptied here.
        setFormulaBarText(QString());
        viewport()->update();
        return;
    case Qt::Key_F2:
        if (m_record.selectedCell) {
            const CellPosition c = *m_record.selectedCell;
            const Cell& cell = activeSheet().cellAt(c.row, c.col); // past the stored cells: empty
            openEditor(c, storedText(cell));
        }
        return;
    case Qt::Key_Home:
        setSelection(CellPosition{0, 0}, std::nullopt);
        syncFormulaBar({0, 0});
        scrollToCell(0, 0);
        return;
    // Home and End do not look at Shift or Ctrl in this switch: both end with a single selected
    // cell, the first or the last of the sheet.
    case Qt::Key_End: {
        const CellPosition c{lastColumn(), lastRow()};
        setSelection(c, std::nullopt);
        syncFormulaBar(c);
        scrollToCell(c.col, c.row);
        return;
    }
    case Qt::Key_PageUp:
        moveSelection(0, -pageStep(), shift);
        return;
    case Qt::Key_PageDown:
        moveSelection(0, pageStep(), shift);
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int dx = e->key() == Qt::Key_Left ? -1 : e->key() == Qt::Key_Right ? 1 : 0;
        const int dy = e->key() == Qt::Key_Up ? -1 : e->key() == Qt::Key_Down ? 1 : 0;
        if (ctrl)
            jumpToEdge(dx, dy, shift);
        else
            moveSelection(dx, dy, shift);
        return;
    }
    default:
        break;
    }
    if ((m & (Qt::ControlModifier | Qt::MetaModifier)) || !m_record.selectedCell) {
        QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    const QString text = e->text();
    // Converted to whole code points because a character outside the basic plane is two QChars,
    // and half of such a pair does not count as printable. Control characters, such as those some
    // function keys carry, fail the test and go to the base class; a space passes.
    const QList<uint> scalars = text.toUcs4();
    if (scalars.isEmpty() || !QChar::isPrint(char32_t(scalars.first()))) {
        QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    typeText(text);
}

bool GridView::offerKey(const QKeyEvent& e) {
    // Both are read before the host handles the key, because handleKey can bring in a new record
    // through setRecord and the rest of this method compares the state before and after.
    const GridSelection before = m_record.selection();
    const std::optional<CellPosition> was = m_record.selectedCell;
    if (m_host->handleKey(keyPressFromEvent(e)) != KeyResult::Handled)
        return false;
    // A run of Tabs, over cells typed in or left empty, begins a row: Return
    // after it goes back to the column where the run began.
    const bool plain =
        !(e.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // A run goes on only if the key was pressed in the cell the last Tab led to. Selecting any
    // other cell in between breaks it without an explicit reset.
    const bool running = m_tabRun && m_tabRun->next == was;
    if (plain && was && m_record.selectedCell && !m_record.selectionEnd && !m_record.editingCell) {
        if (e.key() == Qt::Key_Tab) {
            // Tab in B2 stores start column B and next C2; Tab in C2 keeps B and stores D2. If
            // Return then takes the host's selection from D2 to D3, the branch below moves it on
            // to B3. A selected range or an edit begun by the key takes no part in this.
            m_tabRun = TabRun{running ? m_tabRun->startColumn : was->col, *m_record.selectedCell};
        } else if ((e.key() == Qt::Key_Return || e.key() == Qt::Key_Enter) && running &&
                   m_record.selectedCell->col == was->col && m_record.selectedCell->row != was->row) {
            const CellPosition next{m_tabRun->startColumn, m_record.selectedCell->row};
            m_tabRun.reset();
            setSelection(next, std::nullopt);
            syncFormulaBar(next);
        }
    }
    // Selecting the whole sheet leaves the view where it is.
    if (e.matches(QKeySequence::SelectAll))
        return true;
    // Home goes to A1: the view goes back to the first rows and columns, also
    // past frozen panes, where A1 shows at any scroll.
    if (e.key() == Qt::Key_Home && m_record.selectedCell == CellPosition{0, 0}) {
        setScrollOffset(QPointF(0, 0));
        return true;
    }
    // The record came back with the handler's changes: keep the moved corner in view.
    if (m_record.selectionEnd && m_record.selectionEnd != before.end)
        scrollToCell(m_record.selectionEnd->col, m_record.selectionEnd->row);
    else if (m_record.selectedCell && m_record.selectedCell != before.current)
        scrollToCell(m_record.selectedCell->col, m_record.selectedCell->row);
    return true;
}

void GridView::inputMethodEvent(QInputMethodEvent* e) {
    // Only committed text opens the editor. Events that merely update a composition carry an empty
    // commit string and go to the base class.
    if (!m_record.editingCell && m_record.selectedCell && !e->commitString().isEmpty()) {
        typeText(e->commitString());
        e->accept();
        return;
    }
    QAbstractScrollArea::inputMethodEvent(e);
}

// Needs a selected cell; both callers, keyPressEvent and inputMethodEvent, test for one first.
void GridView::typeText(const QString& text) {
    // Typing replaces the content: the editor opens on the typed text alone.
    openEditor(*m_record.selectedCell, text);
}

void GridView::openEditor(CellPosition cell, const QString& text) {
    // The text goes in before the cell, because syncEditField fills the field from the formula bar
    // text in m_record.
    setFormulaBarText(text);
    setEditingCell(cell);
    syncEditField();
    if (m_editField)
        m_editField->showText(text);
}

// ---- in-cell editor

void GridView::syncFormulaBar(CellPosition c) {
    const Sheet& sheet = activeSheet();
    // For a cell outside the sheet's present size nothing is looked up, and the bar keeps the text
    // it has.
    if (c.row >= GridGeometry::sheetRows(sheet) || c.col >= GridGeometry::sheetColumns(sheet))
        return;
    const Cell& cell = sheet.cellAt(c.row, c.col);
    setFormulaBarText(storedText(cell));
}

void GridView::syncEditField() {
    // Pointing on another sheet closes the field but not the edit: editingCell and the formula bar
    // text stay, and setRecord calls this again to rebuild the field once the edited sheet is
    // back.
    if (!m_record.editingCell || m_record.editingOnOtherSheet) {
        closeEditField();
        return;
    }
    const CellPosition c = *m_record.editingCell;
    // The field is made once and moved on later calls. Its hooks ask m_host at the time they run,
    // so they need no renewal when the edit goes to another cell. Keys are offered to the same
    // handler and shortcut table the grid uses, which keeps both alike.
    if (!m_editField) {
        m_editField = new GridCellEditor(viewport());
        m_editField->setAutoFillBackground(true);
        connect(m_editField, &GridCellEditor::wholeTextEdited, this, [this](const QString& text) { setFormulaBarText(text); });
        m_editField->onKey = [this](const QKeyEvent& e) {
            return m_host->handleKey(keyPressFromEvent(e)) == KeyResult::Handled;
        };
        m_editField->onCommand = [this](GridCellEditor::Command command) { editorCommand(command); };
        m_editField->claimsShortcut = [this](const QKeyEvent& e) {
            return m_host->editorActions() && shortcutAction(*m_host->editorActions(), e);
        };
        m_editField->onShortcut = [this](const QKeyEvent& e) { runShortcut(e); };
    }
    m_editField->setGeometry(
        viewportRect(c.col, c.row, m_geometry.cellRect(c.col, c.row)).adjusted(1, 1, -1, -1).toRect());
    // Typed in the font the cell shows its text in, at the grid's zoom.
    const CellFormat& format = activeSheet().formatAt(c.row, c.col);
    m_editField->setFont(GridPainter::cellFont(format, m_record.defaultFontName, m_record.defaultFontSize,
                                               m_geometry.zoom(), format.isBold, format.isItalic));
    m_editField->showText(m_record.formulaBarText);
    m_editField->show();
    m_editField->focusAtEndLater();
}

void GridView::closeEditField() {
    if (!m_editField)
        return;
    // Asked before hiding, because a hidden widget gives up the focus and the answer would then be
    // false.
    const bool hadFocus = m_editField->hasFocus();
    m_editField->hide();
    // Deleted later because this can run inside the field's own onCommand hook, by way of
    // editorCommand; destroying it at once would pull it from under the call in progress. The
    // pointer is cleared right away, so the rest of the class treats the field as gone.
    m_editField->deleteLater();
    m_editField = nullptr;
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
}

// Focus is set once the current event has been dealt with, so focus changes made while it runs do
// not have the last word.
void GridView::restoreGridFocus() {
    QTimer::singleShot(0, this, [self = QPointer<GridView>(this)] {
        if (self && self->window()->isVisible())
            self->setFocus(Qt::OtherFocusReason);
    });
}

// True means no edit stands in the way, also when there was none. False means the host refused the
// entry; the cell and its text are then left as they are, and press and contextMenuAt stop there.
bool GridView::commitEdit() {
    if (!m_record.editingCell)
        return true;
    if (!m_host->endEntry(*m_record.editingCell, m_record.formulaBarText))
        return false;
    closeEditField();
    setEditingCell(std::nullopt);
    return true;
}

void GridView::editorCommand(GridCellEditor::Command command) {
    if (command == GridCellEditor::Command::Escape) {
        // The typed text was held in the formula bar and the field, so leaving means dropping
        // both: the edit is ended first, then the bar is filled again from the stored cell.
        closeEditField();
        setEditingCell(std::nullopt);
        if (m_record.selectedCell)
            syncFormulaBar(*m_record.selectedCell);
        viewport()->update();
        restoreGridFocus();
        return;
    }
    if (!m_record.editingCell) {
        if (command == GridCellEditor::Command::Return)
            qCDebug(lcGrid) << "Return without an editing cell";
        return;
    }
    // Cell and text are copied out before the commit, since the callback can bring in a new record
    // and setEditingCell below empties the optional the cell was read from.
    const CellPosition cell = *m_record.editingCell;
    const QString text = m_editField ? m_editField->wholeText() : m_record.formulaBarText;
    qCDebug(lcGrid) << "commit" << cell.label();
    if (!m_host->callbacks().onCellValueCommit(cell, text)) {
        // Refused: the text stays to be corrected.
        if (m_editField)
            m_editField->focusAtEndLater();
        return;
    }
    closeEditField();
    setEditingCell(std::nullopt);
    // Within a selected range the editor's keys move on as they do with
    // nothing typed: round the range, which stays selected.
    if (const GridSelection range = m_record.selection(); m_record.selectionEnd && range.contains(cell.col, cell.row)) {
        // The command is replayed to the host as the matching key, so its own rules for stepping
        // round a range apply. If the host does not handle it, the ordinary moves further down are
        // used instead.
        KeyPress press;
        press.key = command == GridCellEditor::Command::Return ? Qt::Key_Return
                    : command == GridCellEditor::Command::Tab  ? Qt::Key_Tab
                                                               : Qt::Key_Backtab;
        if (m_host->handleKey(press) == KeyResult::Handled && m_record.selectedCell) {
            m_tabRun.reset();
            const CellPosition next = *m_record.selectedCell;
            syncFormulaBar(next);
            scrollToCell(next.col, next.row);
            restoreGridFocus();
            return;
        }
    }
    // The limits of the sheet after the commit.
    CellPosition next = cell;
    if (command == GridCellEditor::Command::Return) {
        // The next row shown: rows a filter or the user hid take no typing.
        const int below = m_geometry.rows().nextVisible(cell.row + 1);
        // Rows count from 0 here. From row 4 with rows 5 and 6 hidden, the search starts at 5 and
        // gives 7. If no shown row is left below, the plain next row is taken, and lastRow() keeps
        // either one inside the sheet.
        next.row = std::min(below < m_geometry.rows().count() ? below : cell.row + 1, lastRow());
        // After a row typed with Tab, Return starts the next row under its first cell.
        if (m_tabRun && m_tabRun->next == cell)
            next.col = m_tabRun->startColumn;
        m_tabRun.reset();
    } else if (command == GridCellEditor::Command::Tab) {
        next.col = std::min(cell.col + 1, lastColumn());
        // Continues the run if this cell is the one the last Tab reached, else begins a new one in
        // this column. offerKey uses the same m_tabRun, so one run can mix typed cells with cells
        // that were passed over.
        const int start = m_tabRun && m_tabRun->next == cell ? m_tabRun->startColumn : cell.col;
        m_tabRun = TabRun{start, next};
    } else {
        next.col = std::max(cell.col - 1, 0);
        m_tabRun.reset();
    }
    setSelection(next, m_record.selectionEnd);
    syncFormulaBar(next);
    // The view follows the cell the next typing goes to.
    scrollToCell(next.col, next.row);
    restoreGridFocus();
}

// ---- hit testing

GridHit GridView::hitTest(QPointF p) const {
    // The corner and the headers are settled first and return early. A border is reported along
    // with the header's column or row, and the fill handle along with the cell, so callers must
    // test these extras before the area.
    GridHit hit;
    const double w = m_geometry.rowHeaderWidth();
    const double h = m_geometry.headerHeight();
    const double z = m_geometry.zoom();
    const bool inColumnHeader = p.y() >= 0 && p.y() < h;
    const bool inRowHeader = p.x() >= 0 && p.x() < w;
    const QPointF content = contentPoint(p);
    if (inColumnHeader && inRowHeader) {
        hit.area = GridHit::Area::Corner;
        return hit;
    }
    if (inColumnHeader) {
        hit.area = GridHit::Area::ColumnHeader;
        hit.col = m_geometry.columnAt(content.x());
        // The first column whose right edge, as drawn, lies within the tolerance.
        const double left = p.x() - GridHit::borderTolerance;
        // Looking one tolerance to the left makes a single candidate serve both sides of an edge.
        // With a tolerance of 4 and an edge at 200, a pointer at 197 looks at 193 and one at 203
        // looks at 199; both find the column ending at 200, 3 pixels off.
        const int candidate = left < w ? 0 : m_geometry.columnAt(contentPoint({left, p.y()}).x());
        if (candidate >= 0 && candidate < m_geometry.columnCount()) {
            const double right =
                viewportRect(candidate, 0, m_geometry.cellRect(candidate, 0)).right();
            if (std::abs(right - p.x()) <= GridHit::borderTolerance)
                hit.borderColumn = candidate;
        }
        return hit;
    }
    if (inRowHeader) {
        hit.area = GridHit::Area::RowHeader;
        hit.row = m_geometry.rowAt(content.y());
        const double top = p.y() - GridHit::borderTolerance;
        const int candidate = top < h ? 0 : m_geometry.rowAt(contentPoint({p.x(), top}).y());
        if (candidate >= 0 && candidate < m_geometry.rowCount()) {
            const double bottom = viewportRect(0, candidate, m_geometry.cellRect(0, candidate)).bottom();
            if (std::abs(bottom - p.y()) <= GridHit::borderTolerance)
                hit.borderRow = candidate;
        }
        return hit;
    }
    if (const std::optional<CellPosition> cell = cellAtViewport(p)) {
        hit.area = GridHit::Area::Cell;
        hit.col = cell->col;
        hit.row = cell->row;
    }
    if (m_record.selectedCell) {
        const CellPosition a = *m_record.anchor();
        const CellPosition e = m_record.selectionEnd.value_or(a);
        const int col = std::max(a.col, e.col);
        const int row = std::max(a.row, e.row);
        // The handle sits at the bottom right of the selection, whichever corner is the anchor. It
        // reaches 10 units each way, a square of 40 pixels at zoom 2, so it also covers parts of
        // the neighbouring cells.
        const QPointF corner = viewportRect(col, row, m_geometry.cellRect(col, row)).bottomRight();
        const double s = 10 * z;
        hit.fillHandle = std::abs(p.x() - corner.x()) <= s && std::abs(p.y() - corner.y()) <= s;
    }
    return hit;
}

std::optional<CellPosition> GridView::dragCell(QPointF p) const {
    // Pulls the point out of the headers, so a drag that strays over them still gives the row or
    // column next to them. Past the end of the content there may still be no cell.
    const QPointF clamped(std::max(p.x(), m_geometry.rowHeaderWidth()), std::max(p.y(), m_geometry.headerHeight()));
    return cellAtViewport(clamped);
}

// ---- mouse

void GridView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    // Must run before the focus test: it decides whether this click points into a formula and may
    // open the edit field, and the test reads both.
    press(e->position(), 1, e->modifiers());
    // Pointing at cells leaves the keyboard in the text being typed.
    if (!m_pointDragStart && !m_headerPointing && !(m_editField && m_editField->hasFocus()))
        setFocus(Qt::MouseFocusReason);
}

void GridView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(e);
        return;
    }
    // Qt sends the second press of a double click as this event and not as a press, so it is
    // passed on with a count of 2. That count fits a column at its border and opens the editor on
    // a cell.
    press(e->position(), 2, e->modifiers());
}

void GridView::mouseMoveEvent(QMouseEvent* e) {
    if (e->buttons() & Qt::LeftButton)
        drag(e->position());
    else
        updatePointer(e->position());
}

void GridView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton)
        release();
    else
        QAbstractScrollArea::mouseReleaseEvent(e);
}

// The caret comes from the in-cell field while that has the keyboard, else from the hook, if one
// is set. With neither there is no caret.
std::optional<qsizetype> GridView::editCaret() const {
    if (m_editField && m_editField->hasFocus())
        return m_editField->wholeCaret();
    return m_otherCaretHook ? m_otherCaretHook() : std::nullopt;
}

void GridView::press(QPointF p, int clickCount, Qt::KeyboardModifiers modifiers) {
    // The order of the tests below is the order of precedence: pointing for the panel or a
    // formula, then ending the edit, then the fill handle, headers, filter button, list arrow and
    // plain selection. Pointing has to come before commitEdit, which would close the very formula
    // being built.
    const GridHit hit = hitTest(p);
    const GridCallbacks& calls = m_host->callbacks();
    const double z = m_geometry.zoom();
    const bool shift = modifiers & Qt::ShiftModifier;
    if (m_record.showFunctionArgsDialog || m_record.functionArgHighlightStart)
        qCDebug(lcGrid) << "press with the function-arguments panel" << m_record.showFunctionArgsDialog;

    // A formula being typed points; one edited by hand (F2) points too where
    // its caret follows an operator ("=SUM(B2:B3,|").
    const bool pointable = (hit.cell() && !hit.fillHandle) || hit.area == GridHit::Area::Corner ||
                           (hit.area == GridHit::Area::ColumnHeader && hit.borderColumn < 0 && hit.col >= 0) ||
                           (hit.area == GridHit::Area::RowHeader && hit.borderRow < 0 && hit.row >= 0);
    bool pointing = m_record.editingCell && !m_record.showFunctionArgsDialog &&
                    (m_record.formulaMode == FormulaEntryMode::Enter || m_record.formulaMode == FormulaEntryMode::Point);
    if (m_record.editingCell && !m_record.showFunctionArgsDialog && m_record.formulaMode == FormulaEntryMode::Edit &&
        pointable && calls.onFormulaPointAtCaret) {
        // The host decides from the caret position whether a reference can go there. If no caret
        // is known, pointing stays false and the press ends the edit like any other click.
        if (const std::optional<qsizetype> caret = editCaret())
            pointing = calls.onFormulaPointAtCaret(int(*caret));
    }
    // Shift extends what is pointed from its start, as Shift+arrow does.
    const bool extendPointed =
        shift && m_record.formulaMode == FormulaEntryMode::Point && m_record.pointingRangeStart.has_value();
    const CellPosition pointedStart = extendPointed ? *m_record.pointingRangeStart : CellPosition{};

    // Pointing at cells for the function-arguments panel or a formula being typed.
    if (const std::optional<CellPosition> cell = hit.cell(); cell && !hit.fillHandle) {
        if (m_record.showFunctionArgsDialog) {
            m_pointDragStart = cell;
            // Written into the record here so that the repaint shows the highlight without waiting
            // for the host to send it back.
            m_record.functionArgHighlightStart = cell;
            m_record.functionArgHighlightEnd.reset();
            if (calls.onFunctionArgCellSelect)
                calls.onFunctionArgCellSelect(*cell, std::nullopt);
            viewport()->update();
            return;
        }
        if (pointing) {
            // A plain click points at one cell and leaves the end empty. With Shift the earlier
            // start is kept: start B2 and a Shift+click on D4 give B2 to D4, and a drag that
            // follows still turns on B2.
            m_pointDragStart = extendPointed ? pointedStart : *cell;
            m_record.pointingRangeStart = m_pointDragStart;
            m_record.pointingRangeEnd = extendPointed ? cell : std::nullopt;
            if (calls.onFormulaReferenceInsert)
                calls.onFormulaReferenceInsert(*m_pointDragStart, m_record.pointingRangeEnd);
            viewport()->update();
            return;
        }
    }

    // A header clicked while a formula is typed points at its whole column
    // or row, as a cell click points at the cell; a border still resizes.
    if (pointing && calls.onFormulaLinesInsert) {
        const bool column = hit.area == GridHit::Area::ColumnHeader && hit.borderColumn < 0 && hit.col >= 0;
        const bool row = hit.area == GridHit::Area::RowHeader && hit.borderRow < 0 && hit.row >= 0;
        if (hit.area == GridHit::Area::Corner) {
            // The corner points at the whole sheet, every row.
            calls.onFormulaLinesInsert(false, 0, kMaxRows - 1);
            viewport()->update();
            return;
        }
        if (column || row) {
            const int clicked = column ? hit.col : hit.row;
            m_headerDrag = column ? HeaderDrag::Columns : HeaderDrag::Rows;
            // With Shift the lines run from the one the pointed range started in: start C5 and a
            // Shift+click on header F give columns C to F. m_headerPointing then makes drag() send
            // references instead of selecting.
            m_headerDragStart = !extendPointed ? clicked : column ? pointedStart.col : pointedStart.row;
            m_headerPointing = true;
            calls.onFormulaLinesInsert(column, m_headerDragStart, clicked);
            viewport()->update();
            return;
        }
    }

    // A refused entry keeps its edit; a commit that showed the edited cell's
    // sheet again leaves this press nothing to act on.
    const int shownSheet = m_record.activeSheetIndex;
    if (!commitEdit() || m_record.activeSheetIndex != shownSheet)
        return;

    // Tested after the commit, so an entry still being typed is stored before its cell can serve
    // as the source of a fill.
    if (hit.fillHandle) {
        m_isFillDragging = true;
        m_fillDragEnd.reset();
        return;
    }
    switch (hit.area) {
    case GridHit::Area::None:
        return;
    case GridHit::Area::Corner:
        setSelection(CellPosition{0, 0}, CellPosition{lastColumn(), lastRow()});
        return;
    case GridHit::Area::ColumnHeader: {
        if (hit.borderColumn >= 0) {
            if (clickCount >= 2) {
                autoFitColumnWidth(hit.borderColumn);
            } else {
                m_resizingColumn = hit.borderColumn;
                m_resizeStart = p.x();
                // Kept without zoom, as drag() reports it: a column drawn 160 wide at zoom 2 is
                // remembered as 80.
                m_resizeOriginalSize = m_geometry.columnWidth(hit.borderColumn) / z;
                viewport()->setCursor(Qt::SplitHCursor);
            }
            return;
        }
        const int c = hit.col;
        if (c < 0)
            return;
        if (shift && m_record.selectedCell) {
            const int a = m_record.selectedCell->col;
            setSelection(CellPosition{std::min(c, a), 0}, CellPosition{std::max(c, a), lastRow()});
            return;
        }
        calls.onSelectEntireColumn(c);
        m_headerDrag = HeaderDrag::Columns;
        m_headerDragStart = c;
        viewport()->update();
        return;
    }
    case GridHit::Area::RowHeader: {
        if (hit.borderRow >= 0) {
            m_resizingRow = hit.borderRow;
            m_resizeStart = p.y();
            m_resizeOriginalSize = m_geometry.rowHeight(hit.borderRow) / z;
            viewport()->setCursor(Qt::SplitVCursor);
            return;
        }
        const int r = hit.row;
        if (r < 0) {
            viewport()->update();
            return;
        }
        const double w = m_geometry.rowHeaderWidth();
        const Sheet& sheet = activeSheet();
        // The strip for the outline toggles lies 6 to 30 units from the right edge of the row
        // header: x from 30 to 54 in a header 60 wide at zoom 1. A click in it does not select the
        // row, even if no group has its summary there.
        if (!sheet.outlineGroups.isEmpty() && p.x() > w - 30 * z && p.x() < w - 6 * z) {
            const int index = m_record.activeSheetIndex;
            for (qsizetype i = 0; i < sheet.outlineGroups.size(); ++i) {
                const OutlineGroup& g = sheet.outlineGroups[i];
                if (g.summaryRow == r && g.level > 0) {
                    m_host->modifyDocument([&](LumeraDocument& doc) {
                        Sheet& s = doc.sheets[index < doc.sheets.size() ? index : 0];
                        s.outlineGroups[i].isCollapsed = !s.outlineGroups[i].isCollapsed;
                        ++doc.changeCount;
                    });
                    // The first group with this summary row is toggled and the search ends;
                    // further groups on the same row keep their state.
                    break;
                }
            }
            viewport()->update();
            return;
        }
        if (shift && m_record.selectedCell) {
            const int a = m_record.selectedCell->row;
            setSelection(CellPosition{0, std::min(r, a)}, CellPosition{lastColumn(), std::max(r, a)});
            return;
        }
        calls.onSelectEntireRow(r);
        m_headerDrag = HeaderDrag::Rows;
        m_headerDragStart = r;
        viewport()->update();
        return;
    }
    case GridHit::Area::Cell:
        break;
    }

    const CellPosition cell{hit.col, hit.row};
    if (const std::optional<RowFilter::Range>& f = m_record.autoFilterRange;
        m_record.autoFilterEnabled && f && cell.row == f->headerRow && cell.col >= f->left && cell.col <= f->right) {
        const double right = viewportRect(cell.col, cell.row, m_geometry.cellRect(cell.col, cell.row)).right();
        if (p.x() > right - GridPainter::filterButtonWidth * z) {
            // The button opens its menu and leaves the selection alone.
            if (calls.onFilterColumn)
                calls.onFilterColumn(cell.col);
            viewport()->update();
            return;
        }
    }
    // The first rule that covers the cell and shows a dropdown settles the matter, because of the
    // break at the end. The arrow takes the last 16 units of the cell, 32 pixels at zoom 2; a
    // click further left falls through to ordinary selection.
    for (const DataValidationRule& rule : std::as_const(m_record.dataValidations)) {
        if (!rule.applies(cell.col, cell.row) || !rule.showDropdown)
            continue;
        const double right = viewportRect(cell.col, cell.row, m_geometry.cellRect(cell.col, cell.row)).right();
        if (rule.validationType.kind == ValidationType::Kind::List && p.x() > right - 16 * z) {
            setSelection(cell, std::nullopt);
            if (calls.onValidationDropdown)
                calls.onValidationDropdown(cell, rule.validationType.listValues);
            return;
        }
        break;
    }
    if (shift) {
        // Shift keeps the selected cell as the anchor, or uses the clicked one if there is none.
        // As for a plain click, the range stays in the local members until release() hands it to
        // setSelection.
        m_localSelectedCell = m_record.selectedCell.value_or(cell);
        m_localSelectionEnd = cell;
        m_isDragging = true;
    } else if (clickCount >= 2) {
        m_isDragging = false;
        setSelection(cell, std::nullopt);
        // The bar is loaded before the edit begins, because syncEditField copies its text into the
        // new field.
        syncFormulaBar(cell);
        setEditingCell(cell);
        if (calls.onStoredContentEdited)
            calls.onStoredContentEdited();
        syncEditField();
    } else {
        m_localSelectedCell = cell;
        m_localSelectionEnd.reset();
        m_isDragging = true;
        // The bar shows the clicked cell at once, although the host hears of the selection only
        // when the button is let go.
        syncFormulaBar(cell);
    }
    viewport()->update();
}

void GridView::drag(QPointF p) {
    const GridCallbacks& calls = m_host->callbacks();
    const double z = m_geometry.zoom();
    // The members set by press tell which gesture is running; the first that matches takes the
    // move and the later tests are not reached. release() ends the gesture by the same members.
    if (m_resizingColumn >= 0) {
        // Pointer travel is divided by the zoom: from 80 at zoom 2, 40 pixels to the right give
        // 100. Pulling 200 pixels to the left would give -20, and the lower limit makes that 30.
        const double width = std::max(30.0, m_resizeOriginalSize + (p.x() - m_resizeStart) / z);
        if (calls.onColumnResize)
            calls.onColumnResize(m_resizingColumn, width);
        viewport()->update();
        return;
    }
    if (m_resizingRow >= 0) {
        const double height = std::max(16.0, m_resizeOriginalSize + (p.y() - m_resizeStart) / z);
        if (calls.onRowResize)
            calls.onRowResize(m_resizingRow, height);
        viewport()->update();
        return;
    }
    if (m_isFillDragging) {
        const std::optional<CellPosition> cell = dragCell(p);
        if (cell && cell != m_fillDragEnd) {
            m_fillDragEnd = cell;
            viewport()->update();
        }
        return;
    }
    if (m_pointDragStart) {
        const std::optional<CellPosition> cell = dragCell(p);
        if (!cell || cell == m_pointDragStart)
            return;
        if (m_record.showFunctionArgsDialog) {
            m_record.functionArgHighlightStart = m_pointDragStart;
            m_record.functionArgHighlightEnd = cell;
            if (calls.onFunctionArgCellSelect)
                calls.onFunctionArgCellSelect(*m_pointDragStart, cell);
        } else {
            m_record.pointingRangeStart = m_pointDragStart;
            m_record.pointingRangeEnd = cell;
            if (calls.onFormulaReferenceInsert)
                calls.onFormulaReferenceInsert(*m_pointDragStart, cell);
        }
        viewport()->update();
        return;
    }
    if (m_headerDrag == HeaderDrag::Rows) {
        const QPointF content = contentPoint(p);
        // rowAt gives a negative number off either end of the rows. The height of the header tells
        // the two apart: above it the drag means the first row, else the last. Columns below work
        // the same way.
        int r = m_geometry.rowAt(content.y());
        if (r < 0)
            r = content.y() < m_geometry.headerHeight() ? 0 : lastRow();
        if (m_headerPointing) {
            if (calls.onFormulaLinesInsert)
                calls.onFormulaLinesInsert(false, m_headerDragStart, r);
            viewport()->update();
            return;
        }
        setSelection(CellPosition{0, std::min(r, m_headerDragStart)},
                     CellPosition{lastColumn(), std::max(r, m_headerDragStart)});
        return;
    }
    if (m_headerDrag == HeaderDrag::Columns) {
        const QPointF content = contentPoint(p);
        int c = m_geometry.columnAt(content.x());
        if (c < 0)
            c = content.x() < m_geometry.rowHeaderWidth() ? 0 : lastColumn();
        if (m_headerPointing) {
            if (calls.onFormulaLinesInsert)
                calls.onFormulaLinesInsert(true, m_headerDragStart, c);
            viewport()->update();
            return;
        }
        setSelection(CellPosition{std::min(c, m_headerDragStart), 0},
                     CellPosition{std::max(c, m_headerDragStart), lastRow()});
        return;
    }
    if (m_isDragging && m_localSelectedCell) {
        const std::optional<CellPosition> cell = dragCell(p);
        // A move inside the same cell changes nothing, so a repaint is asked for only when the
        // pointer enters another one.
        if (cell && cell != m_localSelectionEnd) {
            m_localSelectionEnd = cell;
            viewport()->update();
        }
    }
}

void GridView::release() {
    // References were already sent during the press and the drag, so ending the gesture only
    // clears its start. The edit stays open for more typing.
    if (m_pointDragStart) {
        m_pointDragStart.reset();
        return;
    }
    if (m_isFillDragging) {
        m_isFillDragging = false;
        // Taken and cleared before the callback, so the preview is gone by the next paint. If the
        // pointer was not dragged to a cell there is no target, and nothing is filled.
        const std::optional<CellPosition> target = std::exchange(m_fillDragEnd, std::nullopt);
        if (target && m_host->callbacks().onFillHandle)
            m_host->callbacks().onFillHandle(*target);
        viewport()->update();
        return;
    }
    if (m_resizingColumn >= 0 || m_resizingRow >= 0) {
        // The sizes themselves went to the host during the drag; onResizeEnd tells it that the
        // series is finished.
        m_resizingColumn = m_resizingRow = -1;
        viewport()->unsetCursor();
        if (const auto& end = m_host->callbacks().onResizeEnd)
            end();
        return;
    }
    if (m_headerDrag != HeaderDrag::None) {
        m_headerDrag = HeaderDrag::None;
        m_headerPointing = false;
        return;
    }
    if (m_isDragging) {
        // Cleared before setSelection, so effectiveSelection reads from the record again, which is
        // filled a few steps later. An end equal to the anchor, left when the pointer went out and
        // came back, is dropped so that a single cell is selected.
        m_isDragging = false;
        const std::optional<CellPosition> anchor = m_localSelectedCell;
        std::optional<CellPosition> end = m_localSelectionEnd;
        if (end == anchor)
            end.reset();
        setSelection(anchor, end);
    }
}

void GridView::updatePointer(QPointF p) {
    const GridHit hit = hitTest(p);
    if (hit.borderColumn >= 0)
        viewport()->setCursor(Qt::SplitHCursor);
    else if (hit.borderRow >= 0)
        viewport()->setCursor(Qt::SplitVCursor);
    else
        viewport()->unsetCursor();
}

void GridView::autoFitColumnWidth(int col) {
    const double z = m_geometry.zoom();
    QFont base = QApplication::font();
    base.setPixelSize(std::max(1, int(std::lround(12 * z))));
    // The least width is that of the column's letters plus 16 pixels, or 40 if that is more. Cell
    // text can only widen it from there.
    double width = std::max(QFontMetricsF(base).horizontalAdvance(LumeraDocument::columnLetter(col)) + 16, 40.0);
    const Sheet& sheet = activeSheet();
    const GridPalette palette = GridPalette::forWidget(this, m_record.gridLineColorHex);
    // Every row that holds something counts, the widest text wins.
    if (const double text = ColumnFit::widestText(m_painter, frame(palette), sheet, col); text > 0)
        width = std::max(width, text + 16);
    // Measuring is done in zoomed pixels, while the host takes widths without zoom: text 184 wide
    // at zoom 2 gives 200 and is sent as 100. onResizeEnd follows, as after a drag.
    if (const auto& resize = m_host->callbacks().onColumnResize)
        resize(col, width / z);
    if (const auto& end = m_host->callbacks().onResizeEnd)
        end();
    viewport()->update();
}

// ---- context menu

QMenu* GridView::contextMenuAt(QPointF p) {
    // An open edit is ended first, so the menu acts on stored content. If the host refuses the
    // entry, there is no menu and the edit stays.
    if (!commitEdit())
        return nullptr;
    if (const GridHit hit = hitTest(p); m_headerMenuHook && ((hit.area == GridHit::Area::ColumnHeader && hit.col >= 0) ||
                                                              (hit.area == GridHit::Area::RowHeader && hit.row >= 0))) {
        // The menu acts on the header clicked: it is selected as a left click
        // selects it, unless the selection already holds all of it.
        const bool column = hit.area == GridHit::Area::ColumnHeader;
        const GridSelection sel = m_record.selection();
        // A range is a rectangle, so holding the first and last cell of a line means holding all
        // of it. With columns B to D selected in full, a right click on header C keeps all three
        // for the menu.
        const bool held = column ? sel.contains(hit.col, 0) && sel.contains(hit.col, lastRow())
                                 : sel.contains(0, hit.row) && sel.contains(lastColumn(), hit.row);
        if (!held) {
            if (column && m_host->callbacks().onSelectEntireColumn)
                m_host->callbacks().onSelectEntireColumn(hit.col);
            else if (!column && m_host->callbacks().onSelectEntireRow)
                m_host->callbacks().onSelectEntireRow(hit.row);
            viewport()->update();
        }
        auto* menu = new QMenu(this);
        // The menu frees itself when it closes, so a caller must not use the returned pointer
        // after that.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // The hook gets the clicked column or row, and -1 for the other of the two.
        m_headerMenuHook(*menu, column ? hit.col : -1, column ? -1 : hit.row);
        return menu;
    }
    if (const std::optional<CellPosition> cell = cellAtViewport(p)) {
        // A right click inside the selection keeps it, so an action covers the whole range;
        // outside, the clicked cell is selected first. A point on no cell leaves the selection
        // alone.
        const GridSelection sel = m_record.selection();
        if (!sel.contains(cell->col, cell->row))
            setSelection(cell, std::nullopt);
    }
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (m_menuHook) {
        // A hook supplies the whole menu: the entries below are added only when there is none.
        m_menuHook(*menu);
        return menu;
    }
    const QPointer<GridView> self(this);
    // The inner function runs after this method has returned, so it holds copies of the guarded
    // pointer and the member. The actions object is fetched when an entry is chosen, not when the
    // menu is built.
    const auto action = [&](const QString& title, std::function<void()> LumeraEditorActions::* member) {
        menu->addAction(title, this, [self, member] {
            if (!self)
                return;
            if (LumeraEditorActions* actions = self->m_host->editorActions())
                (actions->*member)();
        });
    };
    action(tr("Cut"), &LumeraEditorActions::cutCell);
    action(tr("Copy"), &LumeraEditorActions::copyCell);
    action(tr("Paste"), &LumeraEditorActions::pasteCell);
    menu->addSeparator();
    action(tr("Insert Row Above"), &LumeraEditorActions::insertRowAbove);
    action(tr("Insert Column Left"), &LumeraEditorActions::insertColumnLeft);
    menu->addSeparator();
    action(tr("Delete Row"), &LumeraEditorActions::deleteRow);
    action(tr("Delete Column"), &LumeraEditorActions::deleteColumn);
    menu->addSeparator();
    menu->addAction(tr("Clear Contents"), this, [self] {
        if (self && self->m_host->callbacks().onDeleteSelection)
            self->m_host->callbacks().onDeleteSelection();
    });
    return menu;
}

void GridView::contextMenuEvent(QContextMenuEvent* e) {
    // popup returns at once and leaves the menu open, unlike exec, which would wait here.
    if (QMenu* menu = contextMenuAt(e->pos()))
        menu->popup(e->globalPos());
}

// ---- accessibility

QString GridView::selectedCellDescription() const {
    if (!m_record.selectedCell)
        return tr("No cell selected");
    const CellPosition c = *m_record.selectedCell;
    const Sheet& sheet = activeSheet();
    if (c.row >= GridGeometry::sheetRows(sheet) || c.col >= GridGeometry::sheetColumns(sheet))
        return c.label() + QStringLiteral(": ") + tr("empty");
    const Cell cell = sheet.shownCellAt(c.row, c.col);
    const QString text = cell.displayValue();
    // For a cell labelled B2 that shows 15 from a formula and is bold, the result reads "B2: 15
    // (formula), bold".
    QString d = c.label() + QStringLiteral(": ") + (text.isEmpty() ? tr("empty") : text);
    if (cell.hasFormula())
        d += QStringLiteral(" (") + tr("formula") + u')';
    if (cell.format().isBold)
        d += QStringLiteral(", ") + tr("bold");
    if (cell.format().isItalic)
        d += QStringLiteral(", ") + tr("italic");
    return d;
}

QString GridView::selectionAnnouncement() const {
    if (!m_record.selectedCell)
        return {};
    // A shorter text than selectedCellDescription gives, without formatting: "B2: 15, formula". A
    // cell outside the sheet's size is given by its label alone.
    const CellPosition c = *m_record.selectedCell;
    const Sheet& sheet = activeSheet();
    if (c.row >= GridGeometry::sheetRows(sheet) || c.col >= GridGeometry::sheetColumns(sheet))
        return c.label();
    const Cell& cell = sheet.cellAt(c.row, c.col);
    const QString text = cell.displayValue();
    QString a = c.label() + QStringLiteral(": ") + (text.isEmpty() ? tr("empty") : text);
    if (cell.hasFormula())
        a += QStringLiteral(", ") + tr("formula");
    return a;
}

// Both callers, setSelection and setRecord, put the new selection into m_record before this runs,
// which the text depends on. Clearing the selection is not announced.
void GridView::announceSelectionChange() {
    // Only while a screen reader listens; Qt has no announcement event, so the
    // announcement travels as the grid's new value.
    if (!GridAccessible::screenReaderActive() || !m_record.selectedCell)
        return;
    QAccessibleValueChangeEvent event(this, selectionAnnouncement());
    GridAccessible::post(&event);
}
