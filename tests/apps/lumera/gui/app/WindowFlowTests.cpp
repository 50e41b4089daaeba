// The window's own flows: opening a damaged file from the Open dialog, the
// modified mark through undo and lossy saves, the sheet tabs on a protected
// workbook, and the bars that fade while typing drawing what a full repaint
// draws.
#include "app/DocumentController.h"
#include "app/DocumentWindow.h"
#include "app/FormatBar.h"
#include "app/SheetTabStrip.h"
#include "app/TypingFade.h"
#include "editor/EditorController.h"
#include "editor/Preferences.h"
#include "grid/GridView.h"
#include "support/GuiTestEnvironment.h"

#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUndoStack>

namespace {

// Gives each test its own temporary directory with the settings file and the recovery path inside
// it, and a controller built on them, so tests share no saved state. The controller takes a raw
// pointer to the preferences, and the preferences one to the settings, so they are built in that
// order and must go in the reverse one.
class Flow : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, but TearDown still runs, then with
    // a null controller.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        preferences = std::make_unique<Preferences>(settings.get());
        controller = std::make_unique<DocumentController>(nullptr, preferences.get(), dir.filePath("recovery"));
    }
    // Closes dialogs a test left open, as after a failed assertion, so the next test's search by
    // name cannot find them. The controller goes before the last events are handled, while the
    // preferences and settings still exist.
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(w))
                w->close();
        controller.reset();
        QApplication::processEvents();
    }
    // Declared first, so destroyed last: the settings write their file into this directory when
    // they are destroyed.
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<DocumentController> controller;
};

// Returns the first visible message box with this object name, or null. Hidden boxes are passed
// over, so one that was closed but not yet deleted does not count. The caller does not own the
// result.
QMessageBox* visibleBox(const QString& name) {
    for (QWidget* w : QApplication::allWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->objectName() == name)
            return box;
    return nullptr;
}

// What the window shows on the screen, as the platform's window holds it.
QImage onScreen(QWidget* window) {
    // Lets pending paints reach the window before its pixels are read.
    QApplication::processEvents();
    // Reads the pixels already on the screen; QWidget::grab would render the widget anew and so
    // hide a part that was left undrawn.
    return window->screen()->grabWindow(window->winId()).toImage();
}

} // namespace

// Opens the same file twice, first directly and then through the dialog, and takes the first
// message as the expected text, so no wording is fixed here.
TEST_F(Flow, OpeningADamagedFileFromTheOpenDialogSaysWhy) {
    const QString path = dir.filePath(QStringLiteral("broken.xlsx"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Starts with the signature of a zip archive, the container of an xlsx file, with plain text
    // in place of the archive's contents.
    file.write("PK\x03\x04 not a workbook");
    file.close();
    // The message the command line shows.
    ASSERT_FALSE(controller->openFile(path));
    QMessageBox* direct = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (direct = visibleBox(QStringLiteral("openError"))) != nullptr; }));
    const QString expected = direct->text();
    // Closed so that the next wait, which looks for the same name, cannot find this box again.
    direct->close();
    QApplication::processEvents();

    DocumentWindow* window = controller->newDocument();
    ASSERT_TRUE(showActive(window));
    QFileDialog* dialog = controller->openWithDialog(window);
    dialog->selectFile(path);
    QApplication::setActiveWindow(dialog); // as on a desktop
    // QFileDialog makes accept() protected while QDialog has it public; the call is virtual, so
    // the file dialog's own version still runs.
    static_cast<QDialog*>(dialog)->accept();
    QMessageBox* box = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (box = visibleBox(QStringLiteral("openError"))) != nullptr; }));
    EXPECT_EQ(box->text(), expected);
    EXPECT_EQ(box->parentWidget(), window); // over the window, not the dialog that went
    // The window from newDocument is still the only one: the failed open added none.
    EXPECT_EQ(controller->windows().size(), 1);
}

TEST_F(Flow, UndoBackToTheSavedStateClearsTheModifiedMark) {
    DocumentWindow* window = controller->newDocument();
    ASSERT_TRUE(showActive(window));
    EditorController& editor = *window->editor();
    editor.values().setCellValue(CellAddress{0, 0}, QStringLiteral("1"));
    ASSERT_TRUE(window->saveTo(dir.filePath(QStringLiteral("saved.xlsx")), DocumentType::Xlsx));
    EXPECT_FALSE(window->isWindowModified());
    editor.values().setCellValue(CellAddress{0, 0}, QStringLiteral("2"));
    EXPECT_TRUE(window->isWindowModified());
    window->undoStack()->undo();
    EXPECT_FALSE(window->isModified());
    EXPECT_FALSE(window->isWindowModified());
    window->undoStack()->redo();
    EXPECT_TRUE(window->isWindowModified());
    window->undoStack()->undo();
    // The first of these two undos returns to the saved "1", the second to the empty cell from
    // before it, which the file does not hold.
    window->undoStack()->undo(); // before the save: changed again
    EXPECT_TRUE(window->isWindowModified());
}

TEST_F(Flow, KeepingOdsForAWorkbookItCannotHoldKeepsTheModifiedMark) {
    Sheet sheet(QStringLiteral("S"), 10, 4);
    sheet.cellPtr(0, 0)->setValue(QStringLiteral("1"));
    // The tab colour and the conditional format below are the two losses the question must name.
    sheet.tabColorHex = QStringLiteral("FF0000");
    ConditionalFormatRule rule;
    rule.endCol = 0;
    rule.endRow = 5;
    sheet.conditionalFormats = {rule};
    const QString path = dir.filePath(QStringLiteral("book.ods"));
    auto* window = new DocumentWindow(controller.get(), LumeraDocument(QList<Sheet>{sheet}), path, DocumentType::Ods,
                                      QString());
    ASSERT_TRUE(showActive(window));
    // Gives the undo further down a step to take back.
    window->editor()->values().setCellValue(CellAddress{1, 0}, QStringLiteral("2"));
    window->save();
    // Looked up without waiting: the question must already exist when save() returns.
    QMessageBox* question = window->findChild<QMessageBox*>(QStringLiteral("lossQuestion"));
    ASSERT_TRUE(question);
    EXPECT_TRUE(question->text().contains(QStringLiteral("conditional formats"))) << question->text().toStdString();
    EXPECT_TRUE(question->text().contains(QStringLiteral("sheet tab colours"))) << question->text().toStdString();
    QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("keepFormat")), Qt::LeftButton);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(window->isModified());
    EXPECT_TRUE(window->isWindowModified());
    // An undo cannot bring back what the file holds.
    window->undoStack()->undo();
    // The only edit is undone, yet the mark stays, since the file written lacks the tab colour and
    // the conditional format the document still has.
    EXPECT_TRUE(window->isWindowModified());
    // Deleted while the controller passed to its constructor still exists; TearDown destroys that
    // later.
    delete window;
}

TEST_F(Flow, AProtectedWorkbookSaysWhyNoSheetIsAddedOrRenamed) {
    LumeraDocument doc(QList<Sheet>{Sheet(QStringLiteral("One"), 10, 4)});
    doc.isWorkbookProtected = true;
    auto* window = new DocumentWindow(controller.get(), std::move(doc), {}, std::nullopt, QStringLiteral("Untitled"));
    ASSERT_TRUE(showActive(window));
    SheetTabStrip* tabs = window->sheetTabs();
    QTest::mouseClick(tabs->findChild<QToolButton*>(QStringLiteral("addSheetButton")), Qt::LeftButton);
    QMessageBox* box = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (box = visibleBox(QStringLiteral("commandRefusal"))) != nullptr; }));
    EXPECT_TRUE(box->text().contains(QStringLiteral("No sheet can be added"))) << box->text().toStdString();
    // The notice names the menu that holds the command.
    const QRegularExpressionMatch named =
        QRegularExpression(QStringLiteral("with (\\w+) > ([^ ]+ [^ ]+…)")).match(box->text());
    // The first group is the menu's name, the second a two-word command ending in an ellipsis:
    // "with Foo > Bar baz…" would give "Foo" and "Bar baz…".
    ASSERT_TRUE(named.hasMatch()) << box->text().toStdString();
    bool held = false;
    for (QAction* menu : window->menuBar()->actions())
        if (menu->text().remove(u'&') == named.captured(1))
            for (QAction* item : menu->menu()->actions())
                held = held || item->text() == named.captured(2);
    EXPECT_TRUE(held) << box->text().toStdString();
    box->close();
    // The rename notice has the same object name, so this one must be gone before the next wait.
    ASSERT_TRUE(waitUntil([&] { return !visibleBox(QStringLiteral("commandRefusal")); }));
    EXPECT_EQ(window->document().sheets.size(), 1);

    const QPoint tab = tabs->tabRect(window->document().sheets[0].id)->center().toPoint();
    QTest::mouseDClick(tabs, Qt::LeftButton, {}, tab);
    ASSERT_TRUE(waitUntil([&] { return (box = visibleBox(QStringLiteral("commandRefusal"))) != nullptr; }));
    EXPECT_TRUE(box->text().contains(QStringLiteral("cannot be renamed"))) << box->text().toStdString();
    box->close();
    delete window;
}

TEST_F(Flow, TheFadingBarsDrawWhatAFullRepaintDraws) {
    Sheet sheet(QStringLiteral("S"), 10, 4);
    // Row 1, column 0 is A2, the cell Return moves to from A1, so the size button has to change
    // its text while the bars are faded.
    sheet.cellPtr(1, 0)->editFormat([](CellFormat& f) { f.fontSize = 36; });
    auto* window = new DocumentWindow(controller.get(), LumeraDocument(QList<Sheet>{sheet}), {}, std::nullopt,
                                      QStringLiteral("Untitled"));
    window->resize(1100, 700);
    ASSERT_TRUE(showActive(window));
    // With no duration the bars reach their faded opacity at once, and no picture catches them
    // halfway.
    window->typingFade()->setFadeDuration(0);
    window->editor()->state().typingTimer.setInterval(60000); // faded until the test ends
    QToolButton* size = window->formatBar()->fontSizeButton();
    const auto settled = [&] { // what the screen shows, and what a full repaint shows
        QTest::qWait(30);
        // Must be taken before the repaint, which would draw over any stale pixels this is meant
        // to catch.
        const QImage shown = onScreen(window);
        window->repaint();
        return std::make_pair(shown, onScreen(window));
    };
    window->grid()->setFocus();
    QApplication::processEvents();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x")); // the bars fade
    ASSERT_TRUE(waitUntil([&] { return window->editor()->state().editing.isTyping(); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // onto the 36-point cell
    // Shows that the button changed during the fade; without a change the comparison of pictures
    // would prove little.
    ASSERT_EQ(size->text(), QStringLiteral("36"));
    ASSERT_TRUE(window->editor()->state().editing.isTyping());
    EXPECT_EQ(window->typingFade()->opacity(window->formatBar()), TypingFade::fadedOpacity);
    auto [shown, fresh] = settled();
    // The pictures cover the whole window, so the button's place is mapped to window coordinates
    // before they are cropped.
    const QRect box(size->mapTo(window, QPoint(0, 0)), size->size());
    EXPECT_EQ(shown.copy(box), fresh.copy(box));

    window->resize(1000, 650); // resized while faded
    std::tie(shown, fresh) = settled();
    // Measured after the resize, as the bar's place and size may have changed with the window.
    const QRect bar(window->formatBar()->mapTo(window, QPoint(0, 0)), window->formatBar()->size());
    EXPECT_EQ(shown.copy(bar), fresh.copy(bar));
    delete window;
}
