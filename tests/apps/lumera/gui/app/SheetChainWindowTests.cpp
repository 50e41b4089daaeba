// Sheet commands from the tab strip and moves of cells by the keys, each
// undone and redone twice with Ctrl+Z and Ctrl+Y, in a window whose sheets
// read one another in a chain.
#include "GridWindowDriver.h"

#include "formula/WorkbookCalculator.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QUndoStack>
#include <functional>
#include <map>

namespace {

// Chain reads Report, Report reads Data; Watch reads the cells the moves
// take from Data and put on Other; Chain also reads "Sheet 6", the name the
// next added sheet takes.
LumeraDocument chainedWorkbook() {
    const std::pair<const char*, std::vector<std::pair<const char*, const char*>>> sheets[] = {
        {"Data", {{"A1", "2"}, {"A2", "4"}, {"A3", "=A1*A2"}, {"C1", "10"}, {"C2", "20"}, {"C3", "=C1+C2"}}},
        {"Report", {{"A1", "=Data!A1+Data!A2"}, {"A2", "=SUM(Data!A1:A9)"}, {"A3", "=Data!C3*2"}}},
        {"Chain", {{"A1", "=Report!A1+Report!A2"}, {"A2", "=SUM(Report!A1:A9)"}, {"A3", "='Sheet 6'!A1+1"}}},
        {"Other", {{"B1", "5"}, {"B2", "=B1*3"}}},
        {"Watch",
         {{"A1", "=Data!C1+Data!C2"}, {"A2", "=SUM(Data!C1:C3)"}, {"A3", "=Other!D1+Other!D2+Other!D3"},
          {"A4", "=SUM(Other!D1:D5)"}, {"A5", "=Chain!A1*2"}}},
    };
    QList<Sheet> list;
    for (const auto& [name, cells] : sheets) {
        Sheet sheet(QString::fromUtf8(name), 100, 26);
        for (const auto& [ref, text] : cells) {
            const auto at = LumeraDocument::parseCellRef(QString::fromUtf8(ref));
            const QString t = QString::fromUtf8(text);
            if (t.startsWith(u'='))
                sheet.cellPtr(at->row, at->col)->setFormula(t.mid(1));
            else
                sheet.cellPtr(at->row, at->col)->setValue(t);
        }
        list.append(sheet);
    }
    LumeraDocument doc(list);
    WorkbookCalculator().recalculateAll(doc);
    return doc;
}

struct ChainWindow : GridWindowDriver {
    ChainWindow() : GridWindowDriver(chainedWorkbook()) {}
    const LumeraDocument& doc() { return window.document(); }
    int indexOf(const char* name) {
        for (int i = 0; i < doc().sheets.size(); ++i)
            if (doc().sheets[i].name == QString::fromUtf8(name))
                return i;
        return -1;
    }
    QString at(const char* sheet, int col, int row) { return doc().sheets[indexOf(sheet)].cellAt(row, col).displayValue(); }
    std::map<QString, QString> values() {
        std::map<QString, QString> out;
        for (const Sheet& s : doc().sheets)
            s.forEachStoredCell([&](int row, int col, const Cell& cell) {
                if (!cell.displayValue().isEmpty())
                    out[s.name + u'!' + CellAddress{col, row}.label()] = cell.displayValue();
            });
        return out;
    }
    // Every shown value equals a fresh calculation of the workbook.
    void expectComputed(const char* when) {
        SCOPED_TRACE(when);
        LumeraDocument fresh = doc();
        WorkbookCalculator().recalculateAll(fresh);
        for (int s = 0; s < doc().sheets.size(); ++s)
            doc().sheets[s].forEachStoredCell([&](int row, int col, const Cell& cell) {
                EXPECT_EQ(cell.displayValue(), fresh.sheets[s].cellAt(row, col).displayValue())
                    << doc().sheets[s].name.toStdString() << '!' << CellAddress{col, row}.label().toStdString();
            });
    }
    QPoint tabCentre(const char* name) {
        return window.sheetTabs()->tabRect(doc().sheets[indexOf(name)].id)->center().toPoint();
    }
    // A right click on the tab, then the menu item of that text.
    void tabMenu(const char* name, const char* item) {
        SheetTabStrip* strip = window.sheetTabs();
        const QPoint p = tabCentre(name);
        QContextMenuEvent event(QContextMenuEvent::Mouse, p, strip->mapToGlobal(p));
        QApplication::sendEvent(strip, &event);
        QMenu* menu = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
        for (QAction* a : menu->actions()) {
            if (a->text() == QString::fromUtf8(item)) {
                menu->close();
                a->trigger();
                QApplication::processEvents();
                return;
            }
        }
        FAIL() << "no menu item " << item;
    }
    void keyOnGrid(Qt::Key k, Qt::KeyboardModifiers m = Qt::ControlModifier) {
        grid()->setFocus();
        QApplication::processEvents();
        QTest::keyClick(grid(), k, m);
        QApplication::processEvents();
    }
    // Ctrl+Z for each of `steps`, then Ctrl+Y for each, twice over: every
    // sheet as it stood before and after, and computed.
    void undoAndRedo(int steps, const std::map<QString, QString>& before, const std::map<QString, QString>& after) {
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            for (int i = 0; i < steps; ++i)
                keyOnGrid(Qt::Key_Z);
            expectComputed("undone");
            EXPECT_EQ(values(), before);
            for (int i = 0; i < steps; ++i)
                keyOnGrid(Qt::Key_Y);
            expectComputed("redone");
            EXPECT_EQ(values(), after);
        }
    }
};

} // namespace

TEST(SheetChainWindow, TabStripCommandsKeepEverySheetComputed) {
    struct Case {
        const char* name;
        std::function<void(ChainWindow&)> run;
    };
    const Case cases[] = {
        {"delete", [](ChainWindow& w) { w.tabMenu("Data", "Delete"); }},
        {"duplicate", [](ChainWindow& w) { w.tabMenu("Report", "Duplicate"); }},
        {"add", [](ChainWindow& w) { QTest::mouseClick(w.window.sheetTabs()->addButton(), Qt::LeftButton); }},
        {"rename",
         [](ChainWindow& w) {
             w.tabMenu("Other", "Rename");
             QLineEdit* field = w.window.sheetTabs()->renameField();
             ASSERT_TRUE(field->isVisible());
             field->selectAll();
             QTest::keyClicks(field, QStringLiteral("Sheet 6"));
             QTest::keyClick(field, Qt::Key_Return);
         }},
        {"move",
         [](ChainWindow& w) {
             SheetTabStrip* strip = w.window.sheetTabs();
             const QPoint from = w.tabCentre("Data");
             QTest::mousePress(strip, Qt::LeftButton, {}, from);
             QTest::mouseMove(strip, from + QPoint(6, 0));
             QTest::mouseMove(strip, w.tabCentre("Chain"));
             QTest::mouseRelease(strip, Qt::LeftButton, {}, w.tabCentre("Chain"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChainWindow w;
        const auto before = w.values();
        const int steps = w.window.undoStack()->count();
        c.run(w);
        ASSERT_EQ(w.window.undoStack()->count(), steps + 1);
        w.expectComputed("done");
        w.undoAndRedo(1, before, w.values());
    }
}

// The report's example: Data deleted from its tab, Chain two sheets away
// shows #REF! as Report does, and Ctrl+Z brings every number back.
TEST(SheetChainWindow, DeletedSheetReachesEveryReader) {
    ChainWindow w;
    EXPECT_EQ(w.at("Chain", 0, 0), u"20");
    EXPECT_EQ(w.at("Chain", 0, 1), u"64");
    w.tabMenu("Data", "Delete");
    EXPECT_EQ(w.at("Report", 0, 0), u"#REF!");
    EXPECT_EQ(w.at("Chain", 0, 0), u"#REF!");
    EXPECT_EQ(w.at("Chain", 0, 1), u"#REF!");
    EXPECT_EQ(w.at("Watch", 0, 4), u"#REF!");
    w.keyOnGrid(Qt::Key_Z);
    EXPECT_EQ(w.at("Chain", 0, 0), u"20");
    EXPECT_EQ(w.at("Watch", 0, 4), u"40");
}

// Cut with Ctrl+X, paste with Ctrl+V on the same sheet and on another, into
// empty and filled cells; the cut and the paste are two steps.
TEST(SheetChainWindow, MovesByTheKeysKeepEverySheetComputed) {
    struct Case {
        const char* name;
        int c0, r0, c1, r1; // the block cut on Data
        const char* sheet;  // where it goes
        int col, row;
    };
    const Case cases[] = {
        {"one cell, same sheet", 2, 0, 2, 0, "Data", 4, 0},
        {"range, same sheet", 2, 0, 2, 2, "Data", 4, 3},
        {"range over filled cells, same sheet", 2, 0, 2, 2, "Data", 0, 0},
        {"one cell, other sheet", 2, 0, 2, 0, "Other", 3, 0},
        {"range, other sheet", 2, 0, 2, 2, "Other", 3, 0},
        {"range over filled cells, other sheet", 2, 0, 2, 2, "Other", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChainWindow w;
        const auto before = w.values();
        if (c.c0 == c.c1 && c.r0 == c.r1)
            w.click(c.c0, c.r0);
        else
            w.drag(c.c0, c.r0, c.c1, c.r1);
        w.keyOnGrid(Qt::Key_X);
        if (QString::fromUtf8(c.sheet) != u"Data")
            w.clickTab(w.indexOf(c.sheet));
        w.click(c.col, c.row);
        w.keyOnGrid(Qt::Key_V);
        w.expectComputed("pasted");
        const auto after = w.values();
        EXPECT_NE(after, before);
        w.undoAndRedo(2, before, after);
    }
}
