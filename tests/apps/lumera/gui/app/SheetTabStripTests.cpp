/*
 * Drives a sheet tab strip with simulated mouse, key and wheel events and with triggered menu
 * actions, then reads back the document, the laid-out tabs and, for the colour bar, painted
 * pixels. Each test builds its own Strip, which wires a document binding, an undo stack and an
 * editor to one strip widget. Changes come either through the strip, as a user makes them, or
 * straight through the binding or the editor state to set a scene, and the strip must follow both.
 * Order, names and hidden sheets are mostly checked together as one joined string.
 */
#include "editor/EditorController.h"
#include "support/GuiTestEnvironment.h"
#include "app/SheetTabStrip.h"
#include "editor/UndoStackAdapter.h"
#include "editor/Preferences.h"

#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUndoStack>

namespace {

// A strip over sheets of these names ("-" before a name hides the sheet).
struct Strip {
    // The members are built in the order they are declared below, not in the order of this list,
    // so dir already exists when settings asks it for a path.
    explicit Strip(std::initializer_list<const char*> names, int width = 600)
        : binding(make(names)), settings(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat),
          adapter(&stack), editor(binding, &adapter, &preferences, QLocale::c()) {
        // The host is 20 pixels taller than the strip, which leaves a row under it for the field
        // that takes the focus.
        host.resize(width, SheetTabStrip::stripHeight + 20);
        strip = new SheetTabStrip(&editor, &host);
        strip->setGeometry(0, 0, width, SheetTabStrip::stripHeight);
        // A field to take the focus away from the rename field.
        other = new QLineEdit(&host);
        other->setGeometry(0, SheetTabStrip::stripHeight, 100, 20);
        showActive(&host);
    }
    static LumeraDocument make(std::initializer_list<const char*> names) {
        QList<Sheet> sheets;
        for (const char* n : names) {
            const QString name = QString::fromUtf8(n);
            Sheet s = LumeraDocument::newSheet(name.startsWith(u'-') ? name.mid(1) : name, 10, 4);
            s.isHidden = name.startsWith(u'-');
            sheets.append(s);
        }
        return LumeraDocument(sheets);
    }
    const LumeraDocument& doc() const { return binding.document(); }
    // Writes the dash of make() back, so a fixture of "A" and "-B" reads "A,-B" and one comparison
    // covers order, names and visibility.
    QString names() const {
        QStringList out;
        for (const Sheet& s : doc().sheets)
            out << (s.isHidden ? u'-' + s.name : s.name);
        return out.join(u',');
    }
    QString active() { return doc().sheets[editor.state().selection.activeSheetIndex()].name; }
    // Matches the name exactly, case included, and gives a null id when no sheet has it.
    QUuid id(const char* name) const {
        for (const Sheet& s : doc().sheets)
            if (s.name == QString::fromUtf8(name))
                return s.id;
        return {};
    }
    // The rectangle is dereferenced unchecked, so the sheet must have a tab. It is looked up on
    // every call: after a reorder the same name gives another point, so a test that needs the old
    // places must store them first.
    QPoint centre(const char* name) const { return strip->tabRect(id(name))->center().toPoint(); }
    // Returns null when no action has the text, and the tests use the result at once. The text
    // must be the raw action text, with doubled ampersands where the strip doubles them.
    QAction* find(QMenu* menu, const QString& text) {
        for (QAction* a : menu->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }
    QStringList texts(QMenu* menu) {
        QStringList out;
        for (QAction* a : menu->actions())
            out << (a->isSeparator() ? QStringLiteral("|") : a->text());
        return out;
    }
    void protect() {
        binding.modify([](LumeraDocument& d) { d.isWorkbookProtected = true; });
    }

    // Order matters from here on: the editor is given the binding, the adapter and the
    // preferences, so they come before it. The host comes after the editor and is destroyed first,
    // taking its children, the strip and the field, while the editor still lives. The temporary
    // directory goes last, after the settings file in it is closed.
    QTemporaryDir dir;
    DocumentBinding binding;
    QSettings settings;
    Preferences preferences{&settings};
    QUndoStack stack;
    UndoStackAdapter adapter;
    EditorController editor;
    QWidget host;
    SheetTabStrip* strip;
    QLineEdit* other;
};

} // namespace

TEST(SheetTabStrip, ShowsVisibleSheetsAndAddsTheNextSheetActive) {
    Strip s{"Sheet 1", "-Sheet 2", "Sheet 3"};
    ASSERT_EQ(s.strip->tabs().size(), 2);
    EXPECT_EQ(s.strip->height(), 28);
    EXPECT_EQ(s.strip->addButton()->accessibleName(), QStringLiteral("Add Sheet"));
    const quint64 generation = s.binding.editGeneration();
    QTest::mouseClick(s.strip->addButton(), Qt::LeftButton);
    // The hidden sheet keeps its place and its name counts as used: the new sheet is "Sheet 4"
    // although only two tabs were showing.
    EXPECT_EQ(s.names(), QStringLiteral("Sheet 1,-Sheet 2,Sheet 3,Sheet 4"));
    EXPECT_EQ(s.active(), QStringLiteral("Sheet 4"));
    EXPECT_EQ(s.strip->tabs().size(), 3);
    EXPECT_GT(s.binding.editGeneration(), generation);
    QTest::mouseClick(s.strip, Qt::LeftButton, {}, s.centre("Sheet 1"));
    EXPECT_EQ(s.active(), QStringLiteral("Sheet 1"));
}

TEST(SheetTabStrip, RenameFieldTakesFocusAndCommitsOnReturnOrLeaving) {
    Strip s{"Budget", "Sheet 2"};
    QTest::mouseDClick(s.strip, Qt::LeftButton, {}, s.centre("Sheet 2"));
    // This pointer serves for all the renames below, so the strip must reuse one field and not
    // make a new one each time.
    QLineEdit* field = s.strip->renameField();
    ASSERT_TRUE(field->isVisible());
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->selectedText(), QStringLiteral("Sheet 2"));
    // The whole old name is selected, so typing replaces it; without the selection the result
    // would not be plain "Data".
    QTest::keyClicks(field, QStringLiteral("Data"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(field->isVisible());
    EXPECT_EQ(s.names(), QStringLiteral("Budget,Data"));

    // Escape changes nothing; a taken name is refused.
    QTest::mouseDClick(s.strip, Qt::LeftButton, {}, s.centre("Data"));
    QTest::keyClicks(field, QStringLiteral("Other"));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(field->isVisible());
    QTest::mouseDClick(s.strip, Qt::LeftButton, {}, s.centre("Data"));
    // Differs from "Budget" only in case, so the check for a taken name must ignore case.
    QTest::keyClicks(field, QStringLiteral("budget"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(s.names(), QStringLiteral("Budget,Data"));

    // Leaving the field commits like Return.
    QTest::mouseDClick(s.strip, Qt::LeftButton, {}, s.centre("Data"));
    QTest::keyClicks(field, QStringLiteral("Left"));
    s.other->setFocus();
    EXPECT_FALSE(field->isVisible());
    EXPECT_EQ(s.names(), QStringLiteral("Budget,Left"));
}

TEST(SheetTabStrip, MenusFollowHiddenSheetsAndProtection) {
    Strip s{"A&B", "-Hidden 1", "C", "-Hidden 2"};
    QMenu* menu = s.strip->buildMenu(s.id("C"));
    EXPECT_EQ(s.texts(menu), (QStringList{"Rename", "Tab Color", "Duplicate", "Hide", "Unhide", "|", "Delete"}));
    QMenu* unhide = s.find(menu, QStringLiteral("Unhide"))->menu();
    EXPECT_EQ(s.texts(unhide), (QStringList{"Hidden 1", "Hidden 2"}));
    QMenu* colors = s.find(menu, QStringLiteral("Tab Color"))->menu();
    EXPECT_EQ(s.texts(colors),
              (QStringList{"Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Pink", "|", "No Color"}));

    // Beside the tabs: "Unhide" alone; its items show "&" as written.
    QMenu* beside = s.strip->buildMenu(std::nullopt);
    EXPECT_EQ(s.texts(beside), QStringList{"Unhide"});
    // With the first sheet hidden too, the menu is built again to list it; the sheet comes first
    // under Unhide because the items follow the sheet order.
    s.binding.modify([](LumeraDocument& d) { d.sheets[0].isHidden = true; });
    beside = s.strip->buildMenu(std::nullopt);
    // Qt takes a single "&" in an action's text as the mark of a shortcut letter, so it must be
    // doubled to be shown. The sheet's own name keeps one.
    EXPECT_EQ(s.texts(s.find(beside, QStringLiteral("Unhide"))->menu()).first(), QStringLiteral("A&&B"));
    s.find(s.find(beside, QStringLiteral("Unhide"))->menu(), QStringLiteral("A&&B"))->trigger();
    EXPECT_EQ(s.names(), QStringLiteral("A&B,-Hidden 1,C,-Hidden 2"));
    EXPECT_EQ(s.active(), QStringLiteral("A&B"));

    s.protect();
    menu = s.strip->buildMenu(s.id("C"));
    // These items change the set of sheets, their names or their visibility, which workbook
    // protection locks; a tab's colour stays free.
    for (const char* item : {"Rename", "Duplicate", "Hide", "Unhide", "Delete"})
        EXPECT_FALSE(s.find(menu, QString::fromUtf8(item))->isEnabled()) << item;
    EXPECT_TRUE(s.find(menu, QStringLiteral("Tab Color"))->isEnabled());
    // The add button stays clickable, to say why nothing is added.
    EXPECT_TRUE(s.strip->addButton()->toolTip().contains(QStringLiteral("protected")));
}

// A file's sheet name may be a million characters: its tab, its tooltip and
// its entry under Unhide show its start, cut to their room.
TEST(SheetTabStrip, AVeryLongNameShowsAsFarAsItsRoom) {
    Strip s{"Short", "-Hidden"};
    const QString longName = QStringLiteral("Long") + QString(1'000'000, u'n');
    s.binding.modify([&](LumeraDocument& d) { d.sheets[1].name = longName; d.sheets[1].isHidden = false; });
    ASSERT_EQ(s.strip->tabs().size(), 2);
    // A reference into the strip's own list, so its uses all come before the next change to the
    // document, which may rebuild that list.
    const SheetTabStrip::Tab& tab = s.strip->tabs()[1];
    // The full name stays in the tab's data; only the text to be drawn is cut.
    EXPECT_EQ(tab.name, longName);
    EXPECT_TRUE(tab.shownName.startsWith(QStringLiteral("Longnnn")));
    EXPECT_TRUE(tab.shownName.endsWith(QStringLiteral("…")));
    EXPECT_LE(tab.rect.width(), SheetTabStrip::maxNameWidth + 40);
    const QString tip = s.strip->tabToolTip(tab.id);
    EXPECT_TRUE(tip.startsWith(QStringLiteral("Longnnn")));
    EXPECT_LT(tip.size(), 10'000);

    s.binding.modify([](LumeraDocument& d) { d.sheets[1].isHidden = true; });
    QMenu* menu = s.strip->buildMenu(std::nullopt);
    const QStringList hidden = s.texts(s.find(menu, QStringLiteral("Unhide"))->menu());
    ASSERT_EQ(hidden.size(), 1);
    EXPECT_TRUE(hidden[0].startsWith(QStringLiteral("Longnnn")));
    EXPECT_LT(hidden[0].size(), 10'000);
}

TEST(SheetTabStrip, TabColorDrawsAThreePixelBar) {
    Strip s{"A", "B"};
    QMenu* menu = s.strip->buildMenu(s.id("B"));
    s.find(s.find(menu, QStringLiteral("Tab Color"))->menu(), QStringLiteral("Blue"))->trigger();
    EXPECT_EQ(s.doc().sheets[1].tabColorHex, QStringLiteral("007AFF"));
    const QRectF tab = *s.strip->tabRect(s.id("B"));
    const QImage image = s.strip->grab().toImage();
    const int x = int(tab.center().x());
    // The bottom of a QRectF lies one past its last row: for a tab ending at 28 the last row is
    // 27, the bar covers 25 to 27, and row 24 must have another colour. Image pixels match widget
    // coordinates only at a device pixel ratio of 1.
    const int bottom = int(tab.bottom()) - 1; // the last row inside the tab
    for (int y = bottom - 2; y <= bottom; ++y)
        EXPECT_EQ(image.pixelColor(x, y), QColor(0x00, 0x7A, 0xFF)) << y;
    EXPECT_NE(image.pixelColor(x, bottom - 3), QColor(0x00, 0x7A, 0xFF));
}

TEST(SheetTabStrip, DeleteFromTheMenuIsUndoneWithItsCells) {
    Strip s{"A", "B"};
    s.binding.modify([](LumeraDocument& d) { d.sheets[1].cellPtr(0, 0)->setValue(QStringLiteral("5")); });
    // Found by object name, so this test does not depend on the item's wording.
    s.strip->buildMenu(s.id("B"))->findChild<QAction*>(QStringLiteral("deleteSheetAction"))->trigger();
    EXPECT_EQ(s.names(), QStringLiteral("A"));
    s.stack.undo();
    EXPECT_EQ(s.names(), QStringLiteral("A,B"));
    EXPECT_EQ(s.doc().sheets[1].cellAt(0, 0).value(), QStringLiteral("5"));
    EXPECT_EQ(s.strip->tabs().size(), 2);
}

TEST(SheetTabStrip, DraggingReordersLiveAndKeepsTheActiveSheet) {
    Strip s{"A", "B", "C", "D"};
    QTest::mouseClick(s.strip, Qt::LeftButton, {}, s.centre("B"));
    // The centres are stored before the drag because the tabs change places while it runs; the
    // moves aim at the places, not at the sheets now in them.
    const QPoint a = s.centre("A");
    const QPoint b = s.centre("B");
    const QPoint c = s.centre("C");
    QTest::mousePress(s.strip, Qt::LeftButton, {}, a);
    QTest::mouseMove(s.strip, a + QPoint(6, 0));
    QTest::mouseMove(s.strip, b);
    // The order changes before the button is released: over the second place A goes from index 0
    // to 1, and over the third from 1 to 2.
    EXPECT_EQ(s.names(), QStringLiteral("B,A,C,D"));
    QTest::mouseMove(s.strip, c);
    EXPECT_EQ(s.names(), QStringLiteral("B,C,A,D"));
    QTest::mouseRelease(s.strip, Qt::LeftButton, {}, c);
    EXPECT_EQ(s.names(), QStringLiteral("B,C,A,D"));
    EXPECT_EQ(s.active(), QStringLiteral("A")); // the pressed tab became active
    EXPECT_FALSE(s.editor.state().tabs.draggedSheetIndex());
    // The two reorders of one drag make a single undo step, and activating a tab adds none.
    EXPECT_EQ(s.stack.count(), 1);

    // A release beside the tabs ends the drag; moving on changes nothing.
    const QPoint d = s.centre("D");
    QTest::mousePress(s.strip, Qt::LeftButton, {}, d);
    QTest::mouseMove(s.strip, d - QPoint(8, 0));
    QTest::mouseRelease(s.strip, Qt::LeftButton, {}, QPoint(s.strip->width() - 2, 10));
    QTest::mouseMove(s.strip, s.centre("B"));
    EXPECT_EQ(s.names(), QStringLiteral("B,C,A,D"));

    // A protected workbook does not move.
    s.protect();
    QTest::mousePress(s.strip, Qt::LeftButton, {}, s.centre("B"));
    QTest::mouseMove(s.strip, s.centre("B") + QPoint(8, 0));
    QTest::mouseMove(s.strip, s.centre("C"));
    QTest::mouseRelease(s.strip, Qt::LeftButton, {}, s.centre("C"));
    EXPECT_EQ(s.names(), QStringLiteral("B,C,A,D"));
}

TEST(SheetTabStrip, TabsThatDoNotFitScrollAndLongNamesAreElided) {
    Strip s{"Sheet 1"};
    EXPECT_TRUE(s.strip->scrollLeftButton()->isHidden());
    const QString longName = QString(60, u'W');
    s.binding.modify([&](LumeraDocument& d) {
        d.sheets[0].name = longName;
        // Adds sheets 2 to 12, twelve in all, too many for a strip 600 pixels wide.
        for (int i = 2; i <= 12; ++i)
            d.sheets.append(LumeraDocument::newSheet(QStringLiteral("Sheet ") + QString::number(i), 5, 5));
    });
    const SheetTabStrip::Tab& first = s.strip->tabs().first();
    EXPECT_NE(first.shownName, longName);
    EXPECT_LE(first.rect.width(), SheetTabStrip::maxNameWidth + 32);
    // A name of 60 letters is cut on the tab but whole in the tooltip, unlike the million-letter
    // name above.
    EXPECT_TRUE(s.strip->tabToolTip(first.id).startsWith(longName));
    EXPECT_FALSE(s.strip->scrollLeftButton()->isHidden());
    EXPECT_FALSE(s.strip->scrollRightButton()->isHidden());
    EXPECT_LE(s.strip->addButton()->geometry().right(), s.strip->width());

    // Activating the last sheet brings its tab into view.
    {
        // The inner block ends the action object's life right after the index changes, before the
        // tab's rectangle is read. Index 11 is "Sheet 12".
        auto action = s.editor.state().action();
        s.editor.state().selection.activeSheetIndex = 11;
    }
    const QRectF last = *s.strip->tabRect(s.id("Sheet 12"));
    EXPECT_GT(s.strip->scrollOffset(), 0);
    // The tab must lie between the two scroll buttons, not merely inside the strip, or a button
    // would cover part of it. The 1 allows for pixel edges.
    EXPECT_LE(last.right(), s.strip->scrollRightButton()->geometry().left() + 1);
    EXPECT_GE(last.left(), s.strip->scrollLeftButton()->geometry().right());
    // The wheel scrolls back.
    const int offset = s.strip->scrollOffset();
    // An angle of 120 is one notch of a common mouse wheel, and a positive value means turned away
    // from the user, which must lower the offset. The event is sent directly, so it has been
    // handled when the next line reads the offset.
    QWheelEvent wheel(QPointF(100, 10), s.strip->mapToGlobal(QPointF(100, 10)), {}, QPoint(0, 120), Qt::NoButton,
                      {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(s.strip, &wheel);
    EXPECT_LT(s.strip->scrollOffset(), offset);
}
