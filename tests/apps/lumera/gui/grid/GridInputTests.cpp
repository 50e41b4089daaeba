/*
 * Drives a shown grid with real key and mouse events and checks what it does with them. Input goes
 * to the view, its viewport or the open edit field; the view updates its own record and reports
 * the rest to the fake host. The host never feeds anything back, so a test plays the editor's part
 * by passing a changed record through update(). Pixel positions rely on the fixed viewport size
 * and on default cells of 100 by 24 behind headers of 50 and 24.
 */
#include "FakeGridHost.h"
#include "grid/GridAccessible.h"
#include "grid/GridView.h"
#include "support/GuiTestEnvironment.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QMenu>

namespace {

// Turns "B3" into column 1, row 2. The text must be a valid reference, as the parse result is used
// unchecked.
CellPosition at(const char* ref) {
    const auto p = LumeraDocument::parseCellRef(QString::fromUtf8(ref));
    return {p->col, p->row};
}

// A shown grid over a fake host that records what the input asks; the view's
// viewport is exactly 800 x 600.
struct Grid {
    explicit Grid(LumeraDocument doc = LumeraDocument()) : host(std::move(doc)), view(&host) {
        host.recordInput();
        // A visible scroll bar would take space from the viewport and shift the page step.
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(800, 600);
        GridRecord r;
        r.selectedCell = at("A1");
        view.setRecord(r);
        view.show();
        // Keys and focus need a window that is really on screen, so the constructor waits for it
        // before it asks for focus.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.setFocus();
        QApplication::processEvents();
    }
    // Changes the record as the editor would, keeping what the grid wrote.
    void update(const std::function<void(GridRecord&)>& change) {
        GridRecord r = view.record();
        change(r);
        // A higher revision tells the view that the document may have changed. A test that wants a
        // change of record only takes this step back.
        ++r.documentRevision;
        view.setRecord(r);
    }
    // Without an end any earlier range is dropped, leaving a single cell.
    void select(const char* anchor, const char* end = nullptr) {
        update([&](GridRecord& r) {
            r.selectedCell = at(anchor);
            r.selectionEnd = end ? std::optional<CellPosition>(at(end)) : std::nullopt;
        });
    }
    // Writes straight into the host's document and then passes on an otherwise unchanged record,
    // so that the view notices. The formula is given without its "=".
    void set(const char* ref, const QString& value, const QString& formula = {}) {
        const CellPosition c = at(ref);
        Cell& cell = *host.doc.sheets[0].cellPtr(c.row, c.col);
        cell.setValue(value);
        if (!formula.isEmpty())
            cell.setFormula(formula);
        update([](GridRecord&) {});
    }
    // Goes to the view itself; keys meant for an open editor are sent to the edit field instead.
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(&view, k, m); }
    // Reads the view's record rather than the host, giving "B2", "B2:B4" or "none".
    QString selection() const {
        const GridRecord& r = view.record();
        QString s = r.selectedCell ? r.selectedCell->label() : QStringLiteral("none");
        if (r.selectionEnd)
            s += u':' + r.selectionEnd->label();
        return s;
    }
    void click(QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::mouseClick(view.viewport(), Qt::LeftButton, m, p);
    }
    void dragFrom(QPoint from, QPoint to) {
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, from);
        // Built by hand so that the move carries the left button as held; without it the move
        // would not count as a drag. The pointer jumps to the target in a single step.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), view.viewport()->mapToGlobal(QPointF(to)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &move);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, to);
    }
    void settle() {
        QApplication::processEvents();
        // The second pass handles what the first one queued.
        QApplication::processEvents();
    }

    // Declared before the view, which keeps a pointer to it, so the host is built first and
    // destroyed last.
    FakeGridHost host;
    GridView view;
};

TEST(GridKeys, ShiftExtendsFromTheEndAndCtrlJumpsOverBlocks) {
    Grid g;
    g.select("B2");
    g.key(Qt::Key_Down, Qt::ShiftModifier);
    g.key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(g.selection(), "B2:B4");
    // Shift moves the end of the range and not its anchor: B2 stays while the end goes to B4 and
    // back to B3.
    g.key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(g.selection(), "B2:B3");

    for (const char* ref : {"A1", "A2", "A3", "A4", "A5"})
        g.set(ref, QStringLiteral("1"));
    // These cells have a formula but no value. They still count as filled, which is why Ctrl+Down
    // from B1 stops at B2 below.
    g.set("B1", {}, QStringLiteral("A1"));
    g.set("B2", {}, QStringLiteral("A2"));
    struct Case { const char* from; Qt::Key key; Qt::KeyboardModifiers mods; const char* selection; };
    // With A1 to A5 filled, Ctrl+Up from A8 stops at the block's edge, A5, and Ctrl+Down from A8
    // finds nothing more and runs to row 500. Moves past an edge stay put, and Page Down goes 23
    // rows, from 3 to 26.
    const Case cases[] = {
        {"A1", Qt::Key_Down, Qt::ControlModifier, "A5"},
        {"A8", Qt::Key_Down, Qt::ControlModifier, "A500"},
        {"A8", Qt::Key_Up, Qt::ControlModifier, "A5"},
        {"A8", Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier, "A8:A5"},
        {"B1", Qt::Key_Down, Qt::ControlModifier, "B2"},
        {"A500", Qt::Key_Down, Qt::NoModifier, "A500"},
        {"A1", Qt::Key_Left, Qt::NoModifier, "A1"},
        {"Z3", Qt::Key_Tab, Qt::NoModifier, "Z3"},
        {"C3", Qt::Key_Backtab, Qt::ShiftModifier, "B3"},
        {"C3", Qt::Key_End, Qt::NoModifier, "Z500"},
        {"C3", Qt::Key_PageDown, Qt::NoModifier, "C26"},
        {"C3", Qt::Key_Home, Qt::NoModifier, "A1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        g.select(c.from);
        g.key(c.key, c.mods);
        EXPECT_EQ(g.selection(), c.selection);
    }
    EXPECT_EQ(g.host.formulaBar, "1"); // Home selected A1 and showed its content
}

TEST(GridKeys, PageStepFollowsTheZoom) {
    Grid g;
    // Of the 600 pixels the header takes 24, leaving room for 24 rows, and a page is one row less.
    // At zoom 2, 552 pixels hold 11 whole rows of 48, which gives 10.
    EXPECT_EQ(g.view.pageStep(), 23);
    g.update([](GridRecord& r) { r.zoomLevel = 2; });
    EXPECT_EQ(g.view.pageStep(), 10);
}

TEST(GridKeys, TypingOpensTheEditorOnTheTypedText) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    for (const QString& typed : {QStringLiteral("x"), emoji, QString::fromUtf8("\xEF\xBC\xA1")}) {
        // A new grid for each text, since the editor opened by the last one would still be there.
        Grid g;
        g.select("B2");
        // The key code is 0, so the text alone must be enough to open the editor.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, typed);
        QApplication::sendEvent(&g.view, &press);
        ASSERT_TRUE(g.view.editField());
        EXPECT_EQ(g.view.editField()->text(), typed);
        EXPECT_EQ(g.host.formulaBar, typed);
        EXPECT_EQ(g.host.editing, at("B2"));
        g.settle();
        // size() counts UTF-16 units, of which an emoji takes two, so the caret must end after
        // both halves.
        EXPECT_EQ(g.view.editField()->cursorPosition(), typed.size()); // after a final emoji too
    }
    Grid g;
    // Neither a key held with Meta nor a function key counts as typing.
    g.key(Qt::Key_X, Qt::MetaModifier);
    g.key(Qt::Key_F5);
    EXPECT_FALSE(g.view.editField());
}

TEST(GridKeys, F2DeleteAndTheArgumentPanel) {
    Grid g;
    g.set("C1", QStringLiteral("6"), QStringLiteral("SUM(A1:A3)"));
    g.select("C1");
    g.key(Qt::Key_F2);
    ASSERT_TRUE(g.view.editField());
    // The cell stores its formula without "="; the editor and the formula bar show it with one.
    EXPECT_EQ(g.view.editField()->text(), "=SUM(A1:A3)");
    g.view.editField()->setFocus();
    QTest::keyClick(g.view.editField(), Qt::Key_Escape);
    EXPECT_FALSE(g.view.editField());
    EXPECT_EQ(g.host.formulaBar, "=SUM(A1:A3)");

    // Lets the closing of the editor finish before the next key goes to the view.
    g.settle();
    g.key(Qt::Key_Delete);
    EXPECT_EQ(g.host.log, QStringList{"delete"});
    // The grid empties the formula bar itself; the fake host only logs the deletion and leaves C1
    // as it was.
    EXPECT_EQ(g.host.formulaBar, "");

    g.host.log.clear();
    // While this flag is set, Return and Escape go to the argument panel. Otherwise Return would
    // open the cell editor.
    g.update([](GridRecord& r) { r.showFunctionArgsDialog = true; });
    g.key(Qt::Key_Return);
    g.key(Qt::Key_Escape);
    EXPECT_EQ(g.host.log, (QStringList{"commit arguments", "cancel arguments"}));
    EXPECT_FALSE(g.view.editField());
}

TEST(GridKeys, ShortcutsReachTheEditorActions) {
    Grid g;
    g.key(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    // Bold is accepted with Shift as well, unlike copy: the last two shortcuts must leave nothing
    // in the log.
    g.key(Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
    g.key(Qt::Key_C, Qt::ControlModifier);
    g.key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier); // the menu bar's insert column
    g.key(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier); // the menu bar's insert row
    EXPECT_EQ(g.host.log, (QStringList{"pasteSpecial", "toggleBold", "copyCell"}));

    // While editing, copy and select all act on the text; the others still reach the actions.
    g.host.log.clear();
    g.key(Qt::Key_Return);
    g.settle();
    ASSERT_TRUE(g.view.editField());
    QTest::keyClicks(g.view.editField(), QStringLiteral("ab"));
    // Were select all or copy passed on, the log below would hold them too. The text still being
    // selected at the end shows that Ctrl+A reached the field.
    QTest::keyClick(g.view.editField(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(g.view.editField(), Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(g.view.editField(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(g.host.log, QStringList{"toggleBold"});
    EXPECT_EQ(g.view.editField()->selectedText(), "ab");
}

TEST(GridEditor, CommitsMovesAndStaysAtTheEdges) {
    struct Case { const char* cell; Qt::Key key; Qt::KeyboardModifiers mods; const char* next; };
    // Return goes down and Tab right, with Shift+Tab going left. In the last row, the last column
    // and column A there is nowhere to go, so the value is committed and the selection stays.
    const Case cases[] = {
        {"B2", Qt::Key_Return, Qt::NoModifier, "B3"}, {"B500", Qt::Key_Enter, Qt::KeypadModifier, "B500"},
        {"Z2", Qt::Key_Tab, Qt::NoModifier, "Z2"},    {"A2", Qt::Key_Backtab, Qt::ShiftModifier, "A2"},
        {"C2", Qt::Key_Backtab, Qt::ShiftModifier, "B2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        Grid g;
        g.select(c.cell);
        // Both keys are sent to the view, not to the field: the first opens the editor and the
        // second must not be lost or replace it.
        QTest::keyClicks(&g.view, QStringLiteral("42"));
        g.settle();
        ASSERT_TRUE(g.view.editField());
        EXPECT_EQ(g.view.editField()->text(), "42");
        QTest::keyClick(g.view.editField(), c.key, c.mods);
        // Exactly one commit, so closing the field must not commit a second time.
        ASSERT_EQ(g.host.commits.size(), 1);
        EXPECT_EQ(g.host.commits[0].first, at(c.cell));
        EXPECT_EQ(g.host.commits[0].second, "42");
        EXPECT_EQ(g.selection(), c.next);
        EXPECT_FALSE(g.host.editing);
        EXPECT_FALSE(g.view.editField());
    }
}

TEST(GridEditor, SitsOverTheCellAndKeepsItsKeys) {
    Grid g;
    g.set("B2", QStringLiteral("old"));
    g.update([](GridRecord& r) {
        r.zoomLevel = 2;
        r.selectedCell = at("B2");
        // The record carries the text as the editor would have set it for the newly selected cell.
        r.formulaBarText = QStringLiteral("old");
    });
    g.key(Qt::Key_Return);
    g.settle();
    GridCellEditor* field = g.view.editField();
    ASSERT_TRUE(field);
    // 12 points are 16 pixels at 96 dots per inch, and the zoom doubles that.
    EXPECT_EQ(field->font().pixelSize(), 32); // 12 points at 200%
    const QRectF cell = g.view.viewportRect(1, 1, g.view.geometry().cellRect(1, 1));
    // One pixel is left free on each side, so a cell of 200 by 48 holds a field of 198 by 46.
    EXPECT_EQ(field->geometry(), cell.adjusted(1, 1, -1, -1).toRect());

    // Arrows move the caret only; focus elsewhere neither commits nor closes.
    QTest::keyClicks(field, QStringLiteral("er"));
    QTest::keyClick(field, Qt::Key_Left);
    QTest::keyClick(field, Qt::Key_Down);
    // "older" puts the caret at 5, Left moves it to 4, and Down changes neither the caret nor the
    // selected cell.
    EXPECT_EQ(field->cursorPosition(), 4);
    EXPECT_EQ(g.selection(), "B2");
    EXPECT_EQ(g.host.formulaBar, "older");
    QLineEdit elsewhere;
    elsewhere.show();
    elsewhere.setFocus();
    g.settle();
    // The same field object is still open, so it was not closed and opened again.
    EXPECT_EQ(g.view.editField(), field);
    EXPECT_TRUE(g.host.commits.isEmpty());

    // Escape restores the stored content.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(g.host.formulaBar, "old");
    EXPECT_TRUE(g.host.commits.isEmpty());
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        paints += e->type() == QEvent::Paint;
        // False lets the event go on, so the widget still paints as usual.
        return false;
    }
    int paints = 0;
};

TEST(GridEditor, AKeystrokeDoesNotRepaintTheGrid) {
    Grid g;
    g.key(Qt::Key_Return);
    g.settle();
    ASSERT_TRUE(g.view.editField());
    // Created only after the editor has opened and settled, so the paints for opening it are not
    // counted.
    PaintCounter counter(g.view.viewport());
    QTest::keyClick(g.view.editField(), Qt::Key_Q);
    // The editor mirrors the text back, as the window's host does.
    g.update([&](GridRecord& r) {
        r.formulaBarText = g.host.formulaBar;
        // Undoes the step that update() adds. With a new revision the view would have reason to
        // repaint, and the test would prove nothing about the text alone.
        --r.documentRevision;
    });
    g.settle();
    EXPECT_EQ(g.host.formulaBar, "q");
    EXPECT_EQ(counter.paints, 0);
}

TEST(GridEditor, PointingInsertsAReferenceTheFieldShows) {
    Grid g;
    g.select("A1");
    QTest::keyClicks(&g.view, QStringLiteral("="));
    g.settle();
    // In this mode a click on a cell points at it for the formula instead of ending the edit.
    g.update([](GridRecord& r) { r.formulaMode = FormulaEntryMode::Enter; });
    const QPointF b3 = g.view.viewportRect(1, 2, g.view.geometry().cellRect(1, 2)).center();
    g.click(b3.toPoint());
    EXPECT_EQ(g.host.log, QStringList{"point B3"});
    // The fake host only logs the reference, so the test supplies the text the editor would have
    // made. The open field has to take it over.
    g.update([](GridRecord& r) { r.formulaBarText = QStringLiteral("=B3"); });
    ASSERT_TRUE(g.view.editField());
    EXPECT_EQ(g.view.editField()->text(), "=B3");
    EXPECT_TRUE(g.host.commits.isEmpty());

    // Out of point mode a click commits and then selects.
    g.update([](GridRecord& r) { r.formulaMode = FormulaEntryMode::Edit; });
    g.click(b3.toPoint());
    ASSERT_EQ(g.host.commits.size(), 1);
    EXPECT_EQ(g.host.commits[0].second, "=B3");
    EXPECT_EQ(g.selection(), "B3");
}

TEST(GridMouse, HeaderBordersResizeAndFit) {
    Grid g;
    // Grabbed 4 pixels left of the border and moved 90 to the left, the column would be 10 wide;
    // the width stops at 30.
    g.dragFrom({146, 10}, {56, 10}); // column 0's border (x 150) far left
    ASSERT_FALSE(g.host.columnResizes.isEmpty());
    EXPECT_EQ(g.host.columnResizes.last(), std::make_pair(0, 30.0));
    EXPECT_EQ(g.host.resizeEnds, 1); // once, when the drag ends
    EXPECT_TRUE(g.host.log.isEmpty());
    // Six pixels from the border is out of its reach, so this is an ordinary click that selects
    // the column.
    g.click({144, 10});
    EXPECT_EQ(g.host.log, QStringList{"column 0"});

    g.host.columnResizes.clear();
    g.set("A3", QStringLiteral("a rather long text that needs room"));
    // The border can also be grabbed from its right side, and a double click there fits column 0,
    // not column 1.
    QTest::mouseDClick(g.view.viewport(), Qt::LeftButton, {}, {152, 10});
    ASSERT_FALSE(g.host.columnResizes.isEmpty());
    EXPECT_GT(g.host.columnResizes.last().second, 150);
    // Fitting counts as a finished resize, just as a drag does.
    EXPECT_EQ(g.host.resizeEnds, 2);

    // Moving up 48 pixels would make the height negative; it stops at 16.
    g.dragFrom({20, 48}, {20, 0}); // row 0's border (y 48) far up
    EXPECT_EQ(g.host.rowResizes.last(), std::make_pair(0, 16.0));

    // The host applied none of the widths above, so the column is still 100. A drag of 40 screen
    // pixels at zoom 2 is reported as 20 more, giving 120: widths are handed over without the
    // zoom.
    g.update([](GridRecord& r) { r.zoomLevel = 2; }); // column 0's border at 100 + 200
    g.dragFrom({300, 10}, {340, 10});
    EXPECT_EQ(g.host.columnResizes.last(), std::make_pair(0, 120.0));
}

TEST(GridMouse, HeadersCornerFilterListAndOutline) {
    LumeraDocument doc;
    OutlineGroup group;
    group.startRow = 1;
    group.endRow = 3;
    group.summaryRow = 4;
    doc.sheets[0].outlineGroups.append(group);
    Grid g(doc);
    g.update([](GridRecord& r) {
        r.autoFilterEnabled = true;
        r.autoFilterRange = RowFilter::Range{0, 3, 0, 2}; // buttons on A1:C1
        // The rule covers the single cell C3, so only that cell offers a list.
        DataValidationRule rule;
        rule.validationType.listValues = {QStringLiteral("yes"), QStringLiteral("no")};
        rule.startCol = rule.endCol = 2;
        rule.startRow = rule.endRow = 2;
        r.dataValidations = {rule};
    });
    // A press on the border without movement must not select the column, so the one "column 0" in
    // the log comes from the next click.
    g.click({147, 10}); // 3 left of the border: a resize
    g.click({140, 10}); // the column letter has no filter button
    g.click({140, 36}); // the button on the header cell A1
    g.click({440, 36}); // E1 lies outside the filtered block
    const QRectF c3 = g.view.viewportRect(2, 2, g.view.geometry().cellRect(2, 2));
    // The list button sits in the cell's right end. One click both opens the list and selects C3.
    g.click((c3.topRight() + QPointF(-5, 5)).toPoint());
    EXPECT_EQ(g.host.log, (QStringList{"column 0", "filter 0", "list C3 yes,no"}));
    EXPECT_EQ(g.selection(), "C3");

    g.select("D7");
    // With Shift the range takes in whole rows from the clicked one to the selected cell's row, so
    // D7 and row 2 give A2:Z7.
    g.click({20, 24 + 24 + 10}, Qt::ShiftModifier); // row 2's header
    EXPECT_EQ(g.selection(), "A2:Z7");
    // The corner where the two header strips meet selects the whole sheet.
    g.click({10, 10});
    EXPECT_EQ(g.selection(), "A1:Z500");

    // Folding the group has to go through the host as one document change, so the counter is
    // compared with its value before the click.
    const int changes = g.host.doc.changeCount;
    g.click({30, 24 + 4 * 24 + 10}); // the outline box of row 5, the group's summary
    EXPECT_TRUE(g.host.doc.sheets[0].outlineGroups[0].isCollapsed);
    EXPECT_EQ(g.host.doc.changeCount, changes + 1);
}

TEST(GridMouse, FrozenPanesAreHitAsDrawn) {
    Grid g;
    g.update([](GridRecord& r) {
        r.frozenRows = 2;
        r.frozenColumns = 1;
    });
    // Scrolled this far, the point would lie on a distant cell if frozen panes were ignored.
    // Pinned rows, columns and headers do not move with the offset.
    g.view.setScrollOffset({500, 1200});
    g.click({100, 24 + 24 + 10}); // drawn: A2, frozen both ways
    EXPECT_EQ(g.selection(), "A2");
    g.click({100, 10}); // the pinned header of column A
    EXPECT_EQ(g.host.log, QStringList{"column 0"});
}

TEST(GridMouse, SelectionDragAndFillHandle) {
    Grid g;
    const auto centre = [&](int col, int row) {
        return g.view.viewportRect(col, row, g.view.geometry().cellRect(col, row)).center().toPoint();
    };
    g.dragFrom(centre(0, 0), centre(0, 1));
    EXPECT_EQ(g.selection(), "A1:A2");
    // The fill handle sits at the bottom right corner of the selection, here that of A2.
    const QPoint handle = g.view.viewportRect(0, 1, g.view.geometry().cellRect(0, 1)).bottomRight().toPoint();
    EXPECT_TRUE(g.view.hitTest(handle).fillHandle);

    // While dragging, the cells to fill are outlined.
    QTest::mousePress(g.view.viewport(), Qt::LeftButton, {}, handle);
    QMouseEvent move(QEvent::MouseMove, QPointF(centre(0, 3)), g.view.viewport()->mapToGlobal(QPointF(centre(0, 3))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(g.view.viewport(), &move);
    const QImage shown = g.view.viewport()->grab().toImage();
    const QColor accent = GridPalette::forWidget(&g.view, QStringLiteral("D2D2D7")).accent;
    // The last pixel row inside A4, where the outline's lower edge is drawn.
    const int bottom = int(g.view.viewportRect(0, 3, g.view.geometry().cellRect(0, 3)).bottom()) - 1;
    int outlined = 0;
    for (int x = 60; x < 140; ++x)
        outlined += shown.pixelColor(x, bottom) == accent;
    // More than 20 of the 80 pixels are enough, so the line does not have to be solid or free of
    // blending.
    EXPECT_GT(outlined, 20);
    QTest::mouseRelease(g.view.viewport(), Qt::LeftButton, {}, centre(0, 3));
    EXPECT_EQ(g.host.log, QStringList{"fill A4"});
    g.host.log.clear();

    // The fake host filled nothing and A1:A2 is still selected, so the handle is where it was.
    g.dragFrom(handle, centre(0, 3));
    EXPECT_EQ(g.host.log, QStringList{"fill A4"});
    // A drag that ends where it began selects one cell, not a range of one.
    g.dragFrom(centre(2, 2), centre(2, 2));
    EXPECT_EQ(g.selection(), "C3");
}

TEST(GridMenu, ItemsAndSelection) {
    Grid g;
    g.select("B2", "C4");
    const auto centre = [&](int col, int row) {
        return g.view.viewportRect(col, row, g.view.geometry().cellRect(col, row)).center();
    };
    // The caller owns the menu. It is opened on C4, inside the range, so the range survives.
    std::unique_ptr<QMenu> menu(g.view.contextMenuAt(centre(2, 3)));
    QStringList items;
    for (QAction* a : menu->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(items, (QStringList{"Cut", "Copy", "Paste", "-", "Insert Row Above", "Insert Column Left", "-",
                                  "Delete Row", "Delete Column", "-", "Clear Contents"}));
    EXPECT_EQ(g.selection(), "B2:C4");
    // The divider after Paste has index 3, which makes this Insert Row Above.
    menu->actions()[3 + 1]->trigger();
    menu->actions().last()->trigger();
    EXPECT_EQ(g.host.log, (QStringList{"insertRowAbove", "delete"}));

    menu.reset(g.view.contextMenuAt({100, 10})); // a header keeps the range
    EXPECT_EQ(g.selection(), "B2:C4");
    // Opens an editor on B2. The menu below is asked for at E5, outside the range, so the edit is
    // committed and the selection moves there.
    g.key(Qt::Key_Return); // an open edit is committed first
    menu.reset(g.view.contextMenuAt(centre(4, 4)));
    EXPECT_EQ(g.host.commits.size(), 1);
    EXPECT_EQ(g.selection(), "E5");
}

TEST(GridAccessibility, DescribesTheSheetAndTheSelectedCell) {
    LumeraDocument doc;
    doc.sheets[0].name = QStringLiteral("Budget");
    Grid g(doc);
    Cell& b3 = *g.host.doc.sheets[0].cellPtr(2, 1);
    b3.setFormula(QStringLiteral("40+2"));
    // Nothing calculates in this fixture, so the result is set by hand next to the formula.
    b3.setComputedValue(QStringLiteral("42"));
    b3.editFormat([](CellFormat& f) { f.isBold = true; });
    g.host.doc.sheets[0].cellPtr(1, 2)->setFormula(QStringLiteral("\"\""));
    g.host.doc.sheets[0].cellPtr(1, 2)->setComputedValue(QString());

    // Fetched once and used throughout, so the later texts show that it reads the view's current
    // state each time.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&g.view);
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->role(), QAccessible::Table);
    EXPECT_EQ(iface->text(QAccessible::Name), "Sheet: Budget");
    QAccessibleTableInterface* table = iface->tableInterface();
    ASSERT_TRUE(table);
    // Not the extent of the selection: in the key tests on the same default document it reaches
    // row 500.
    EXPECT_EQ(table->rowCount(), 100);
    EXPECT_EQ(table->columnCount(), 26);

    // No cell means no selection. D600 lies below the last row and must still be described, as an
    // empty cell.
    struct Case { std::optional<CellPosition> cell; const char* value; };
    const Case cases[] = {{std::nullopt, "No cell selected"}, {at("A1"), "A1: empty"},
                          {at("B3"), "B3: 42 (formula), bold"}, {at("C2"), "C2: empty (formula)"},
                          {at("D600"), "D600: empty"}};
    for (const Case& c : cases) {
        g.update([&](GridRecord& r) { r.selectedCell = c.cell; });
        EXPECT_EQ(iface->text(QAccessible::Value), c.value);
    }
}

// Kept outside the test because the hook takes a plain function, which has no object to store
// into.
QStringList announcements;
void recordAnnouncement(QAccessibleEvent* event) {
    if (event->type() == QAccessible::ValueChanged)
        announcements << static_cast<QAccessibleValueChangeEvent*>(event)->value().toString();
}

TEST(GridAccessibility, AnnouncesSelectionOnlyWhileAScreenReaderListens) {
    Grid g;
    Cell& b3 = *g.host.doc.sheets[0].cellPtr(2, 1);
    b3.setFormula(QStringLiteral("40+2"));
    b3.setComputedValue(QStringLiteral("42"));
    announcements.clear();
    // The hooks are static and so shared by the whole process. Both are put back before the last
    // check, which keeps later tests unaffected.
    GridAccessible::post = recordAnnouncement;
    g.select("B3");
    g.select("C1");
    // Selecting without a listening reader posts nothing. This check does not end the test on
    // failure, so the hooks are still restored.
    EXPECT_TRUE(announcements.isEmpty());
    GridAccessible::screenReaderActive = [] { return true; };
    g.select("B3");
    g.select("D600");
    GridAccessible::screenReaderActive = &QAccessible::isActive;
    GridAccessible::post = &QAccessible::updateAccessibility;
    // An announcement is shorter than the Value text of the test above: it leaves out "empty" and
    // gives just the label for a blank cell.
    EXPECT_EQ(announcements, (QStringList{"B3: 42, formula", "D600"}));
}

} // namespace
