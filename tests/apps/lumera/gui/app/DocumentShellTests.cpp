/*
 * Runs document windows through their life under a DocumentController: starting, opening, saving,
 * closing and reaching Preferences. Each test makes its own controller, gets a window from it and
 * acts through shortcuts, direct calls or dialog buttons, then checks the window's title, path,
 * type and modified state, or the bytes on disk. The message boxes and file dialogs don't block
 * the caller, so a test first triggers one, then finds it by type or object name and answers it.
 * Where the outcome may arrive later, the test polls with waitUntil instead of checking at once.
 */
#include "app/DocumentController.h"
#include "app/DocumentWindow.h"
#include "grid/GridView.h"
#include "io/DocumentIO.h"
#include "support/GuiTestEnvironment.h"
#include "app/PreferencesWindow.h"
#include "support/QtPrinters.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Returns the first visible top-level widget of type T, or null if there is none. An empty
// objectName matches any name.
template <typename T> T* visibleTopLevel(const QString& objectName = {}) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w);
            t && t->isVisible() && (objectName.isEmpty() || t->objectName() == objectName))
            return t;
    return nullptr;
}

// A file that can't be opened reads as empty, so a comparison with expected non-empty bytes fails
// for a missing file too.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT_TRUE leaves only this helper, and the calling test goes on. The QFile closes
// when it goes out of scope, so the bytes are on disk when the caller opens the path.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Makes the document count as modified without going through the grid. A1 becomes "edited", which
// is the text the save tests later look for in the file, and the change count is raised by hand
// along with it.
void bumpChangeCount(DocumentWindow* w) {
    w->modify([](LumeraDocument& d) {
        d.sheets[0].cellPtr(0, 0)->setValue(QStringLiteral("edited"));
        d.sheets[0].cellPtr(0, 0)->setComputedValue(QStringLiteral("edited"));
        ++d.changeCount;
    });
}

class DocumentShell : public ::testing::Test {
protected:
    // The test's local controller is already destroyed here. Closing the dialogs that remain keeps
    // a later test's search of the top-level widgets from finding one of them.
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(w))
                w->close();
        QApplication::processEvents();
    }
    // The fixture is built anew for each test, so each has its own empty folder, removed with the
    // fixture.
    QTemporaryDir dir;
};

} // namespace

TEST_F(DocumentShell, StartsWithOneUntitledWindowAndOpensAndSavesCsv) {
    DocumentController controller;
    controller.start({});
    // Waits past the startup check before counting, so that the count is taken after the check has
    // had its chance to act.
    QTest::qWait(DocumentController::startupCheckMs + 100);
    ASSERT_EQ(controller.windows().size(), 1);
    DocumentWindow* untitled = controller.windows().first();
    EXPECT_TRUE(untitled->isVisible());
    EXPECT_EQ(untitled->size(), QSize(1200, 800));
    EXPECT_EQ(untitled->minimumSize(), QSize(900, 600));
    EXPECT_EQ(untitled->windowTitle(), QStringLiteral("Untitled[*]"));
    EXPECT_FALSE(untitled->isWindowModified());

    const QString path = dir.filePath(QStringLiteral("data.csv"));
    // The quoted field holds a comma and must load as the single cell A2, not as two cells.
    writeFile(path, "a,b\n\"1,5\",2\n");
    DocumentWindow* window = controller.openFile(path);
    ASSERT_TRUE(window);
    EXPECT_EQ(controller.windows().size(), 2);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("data.csv[*]"));
    EXPECT_EQ(window->document().sheets[0].cellAt(1, 0).value(), QStringLiteral("1,5"));

    bumpChangeCount(window);
    EXPECT_TRUE(window->isWindowModified());
    // Shortcuts are delivered only to an active window, so the window is activated before Ctrl+S
    // is sent.
    ASSERT_TRUE(showActive(window));
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(window->isWindowModified());
    QByteArray saved = readAll(path);
    // Only A1 differs from what was written above; the field with the comma is quoted again.
    EXPECT_EQ(saved, "edited,b\n\"1,5\",2\n");
}

// A workbook named .xlsm opens with its data, and a save asks where (its
// name is no type Lumera writes); an older binary workbook is refused with a
// message and no window, never opened as an empty workbook.
TEST_F(DocumentShell, FilesOpenByWhatTheyHoldOrSayWhyNot) {
    LumeraDocument workbook;
    workbook.sheets[0].cellPtr(0, 0)->setValue(QStringLiteral("kept"));
    const QString xlsm = dir.filePath(QStringLiteral("macros.xlsm"));
    // The content is a real XLSX package and only the name says otherwise, so this opens by
    // content. The file type still stays unset, as checked below.
    writeFile(xlsm, DocumentIO::save(workbook, DocumentType::Xlsx).value());
    // The explicit lengths matter because the data contains zero bytes, at which a plain C string
    // would end. The 8 leading bytes and 504 zeros fill 512 bytes; the name after them takes 16,
    // two for each of its 8 letters.
    QByteArray xls("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    xls += QByteArray(504, '\0') + QByteArray("W\0o\0r\0k\0b\0o\0o\0k\0", 16);
    const QString old = dir.filePath(QStringLiteral("old.xls"));
    writeFile(old, xls);

    DocumentController controller;
    DocumentWindow* window = controller.openFile(xlsm);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->document().sheets[0].cellAt(0, 0).value(), QStringLiteral("kept"));
    EXPECT_EQ(window->fileType(), std::nullopt);

    EXPECT_EQ(controller.openFile(old, window), nullptr);
    QMessageBox* box = nullptr;
    // The assignment inside the condition both ends the wait once the box is visible and leaves it
    // in `box` for the checks below.
    ASSERT_TRUE(waitUntil([&] { return (box = visibleTopLevel<QMessageBox>(QStringLiteral("openError"))); }));
    EXPECT_EQ(box->text(), QStringLiteral("This file is a workbook in the older binary format (.xls), which Lumera "
                                          "doesn’t read, so it can’t be opened."));
    box->accept();
    EXPECT_EQ(controller.windows().size(), 1);
}

// Two paths fail in different ways, one missing and one damaged, yet they leave a single untitled
// window with one message for each.
TEST_F(DocumentShell, FailedStartupOpenShowsTheMessageOverAnUntitledWindow) {
    writeFile(dir.filePath(QStringLiteral("broken.xlsx")), "PK\x03\x04 not a package");
    DocumentController controller;
    controller.start({dir.filePath(QStringLiteral("missing.csv")), dir.filePath(QStringLiteral("broken.xlsx"))});
    ASSERT_EQ(controller.windows().size(), 1);
    DocumentWindow* window = controller.windows().first();
    EXPECT_EQ(window->displayName(), QStringLiteral("Untitled"));
    QList<QMessageBox*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->objectName() == "openError")
            boxes << box;
    ASSERT_EQ(boxes.size(), 2);
    // Each box belongs to the window, so it stays in front of it.
    for (QMessageBox* box : boxes)
        EXPECT_EQ(box->parentWidget(), window);
    // The order of the boxes in the widget list isn't fixed, so the text is looked for in both.
    QStringList texts{boxes[0]->text(), boxes[1]->text()};
    EXPECT_TRUE(texts.contains(QStringLiteral("The file couldn’t be opened because there is no such file.")));
    for (QMessageBox* box : boxes)
        box->accept();
    // Lets the event loop handle the dismissed boxes before checking that the untitled window
    // outlives them.
    QTest::qWait(50);
    EXPECT_EQ(controller.windows().size(), 1);
}

TEST_F(DocumentShell, SaveAsProposesXlsxAndTheChosenFilterDecidesTheType) {
    DocumentController controller;
    DocumentWindow* window = controller.newDocument();
    window->saveAs();
    auto* dialog = window->findChild<QFileDialog*>(QStringLiteral("saveDialog"));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("XLSX Workbook (*.xlsx)"));
    EXPECT_EQ(dialog->nameFilters(), QStringList({QStringLiteral("XLSX Workbook (*.xlsx)"),
                                                  QStringLiteral("OpenDocument Spreadsheet (*.ods)"),
                                                  QStringLiteral("Comma-Separated Values (*.csv)")}));
    auto* nameField = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(nameField);
    EXPECT_EQ(nameField->text(), QStringLiteral("Untitled.xlsx"));

    // The name is given without an extension, so the ".csv" in the expected path has to come from
    // the chosen filter: "table" becomes "table.csv".
    dialog->selectNameFilter(QStringLiteral("Comma-Separated Values (*.csv)"));
    dialog->setDirectory(dir.path());
    dialog->selectFile(QStringLiteral("table"));
    // QFileDialog declares accept() protected while QDialog has it public. The call is virtual, so
    // the file dialog's own version still runs.
    static_cast<QDialog*>(dialog)->accept();
    const QString expected = dir.filePath(QStringLiteral("table.csv"));
    EXPECT_TRUE(waitUntil([&] { return window->filePath() == expected; }));
    EXPECT_EQ(window->fileType(), DocumentType::Csv);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("table.csv[*]"));
    EXPECT_TRUE(QFile::exists(expected));
}

TEST_F(DocumentShell, SaveFailureShowsTheMessageAndKeepsTheDocumentModified) {
    DocumentController controller;
    DocumentWindow* window = controller.newDocument();
    bumpChangeCount(window);
    // The parent folders don't exist, so the write can't succeed. The window must not take over
    // the failed path as its own, and its changes must still count as unsaved.
    EXPECT_FALSE(window->saveTo(dir.filePath(QStringLiteral("no/such/folder/x.csv")), DocumentType::Csv));
    QMessageBox* box = window->findChild<QMessageBox*>();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->text().startsWith(QStringLiteral("The file couldn’t be saved")))
        << box->text().toStdString();
    EXPECT_TRUE(window->isModified());
    EXPECT_TRUE(window->filePath().isEmpty());
}

TEST_F(DocumentShell, ClosingAModifiedDocumentAsksFirst) {
    DocumentController controller;
    DocumentWindow* window = controller.newDocument();
    // A QPointer turns null when its window is destroyed, which lets the test detect deletion
    // without touching a dangling pointer.
    QPointer<DocumentWindow> alive(window);

    // Unmodified: closes without a question.
    DocumentWindow* clean = controller.newDocument();
    QPointer<DocumentWindow> cleanAlive(clean);
    ASSERT_TRUE(showActive(clean));
    QTest::keyClick(clean, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return !cleanAlive; }));

    bumpChangeCount(window);
    window->close();
    auto* question = window->findChild<QMessageBox*>(QStringLiteral("closeQuestion"));
    ASSERT_TRUE(question);
    // Cancel must leave the window both alive and visible, since the same window is asked to close
    // again below.
    question->button(QMessageBox::Cancel)->click();
    QApplication::processEvents();
    EXPECT_TRUE(alive && alive->isVisible());

    // The second attempt goes through requestClose() instead of close() and must ask the same
    // question. Discard then destroys the window and takes it off the controller's list.
    window->requestClose();
    question = window->findChild<QMessageBox*>(QStringLiteral("closeQuestion"));
    ASSERT_TRUE(question);
    question->button(QMessageBox::Discard)->click();
    EXPECT_TRUE(waitUntil([&] { return !alive; }));
    EXPECT_TRUE(controller.windows().isEmpty());
}

// The document already has a path and a CSV type, so Save needs no file dialog. The window goes
// away by itself afterwards, and the file's only cell has changed from "x" to "edited".
TEST_F(DocumentShell, SaveFromTheCloseQuestionWritesThenCloses) {
    DocumentController controller;
    const QString path = dir.filePath(QStringLiteral("keep.csv"));
    writeFile(path, "x\n");
    DocumentWindow* window = controller.openFile(path);
    ASSERT_TRUE(window);
    QPointer<DocumentWindow> alive(window);
    bumpChangeCount(window);
    window->requestClose();
    auto* question = window->findChild<QMessageBox*>(QStringLiteral("closeQuestion"));
    ASSERT_TRUE(question);
    question->button(QMessageBox::Save)->click();
    EXPECT_TRUE(waitUntil([&] { return !alive; }));
    EXPECT_EQ(readAll(path), "edited\n");
}

TEST_F(DocumentShell, MenuShortcutsAndPreferences) {
    DocumentController controller;
    DocumentWindow* window = controller.newDocument();
    const std::pair<const char*, QKeySequence> expected[] = {
        {"actionNew", QKeySequence(QStringLiteral("Ctrl+N"))},
        {"actionOpen", QKeySequence(QStringLiteral("Ctrl+O"))},
        {"actionSave", QKeySequence(QStringLiteral("Ctrl+S"))},
        {"actionSaveAs", QKeySequence(QStringLiteral("Ctrl+Shift+S"))},
        {"actionClose", QKeySequence(QStringLiteral("Ctrl+W"))},
        {"actionQuit", QKeySequence(QStringLiteral("Ctrl+Q"))},
        {"actionPreferences", QKeySequence(QStringLiteral("Ctrl+,"))},
    };
    for (const auto& [name, keys] : expected) {
        SCOPED_TRACE(name);
        auto* action = window->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_TRUE(action);
        EXPECT_EQ(action->shortcut(), keys);
    }

    ASSERT_TRUE(showActive(window));
    QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
    PreferencesWindow* prefs = controller.preferencesWindow();
    ASSERT_TRUE(prefs);
    EXPECT_TRUE(prefs->isVisible());
    // Pressing the shortcut again must reuse the open Preferences window, not create another.
    QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(controller.preferencesWindow(), prefs);

    // Preferences may have taken the activation, so the document window needs it back before
    // Ctrl+N can reach it.
    ASSERT_TRUE(showActive(window));
    QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(controller.windows().size(), 2);
    EXPECT_EQ(controller.windows().last()->displayName(), QStringLiteral("Untitled 2"));
}

// Preferences closed by Escape give the keyboard back to the window that
// opened them: typing goes into its grid at once, no click needed.
TEST_F(DocumentShell, PreferencesClosedByEscapeGiveTheKeysBackToTheWindow) {
    DocumentController controller;
    DocumentWindow* window = controller.newDocument();
    ASSERT_TRUE(showActive(window));
    window->grid()->setFocus();
    // The key goes to the grid, which has the focus, so the shortcut must work from there and the
    // grid is the widget that should get the focus back.
    QTest::keyClick(window->grid(), Qt::Key_Comma, Qt::ControlModifier);
    PreferencesWindow* prefs = controller.preferencesWindow();
    ASSERT_TRUE(prefs);
    // Escape is sent to whichever widget has the focus, so Preferences must be active first or the
    // key would land in the grid.
    ASSERT_TRUE(QTest::qWaitForWindowActive(prefs));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(prefs->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), window);
    EXPECT_EQ(QApplication::focusWidget(), window->grid());
    // Typing goes to the current focus widget, not to the grid by name, so "7" reaches A1 only if
    // the focus really came back. Return commits the entry.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(window->document().sheets[0].cellAt(0, 0).value(), QStringLiteral("7"));
}

TEST_F(DocumentShell, OpenDialogOffersEveryReadableType) {
    DocumentController controller;
    DocumentWindow* window = controller.newDocument();
    const QString path = dir.filePath(QStringLiteral("notes.txt"));
    writeFile(path, "plain text");
    controller.openWithDialog(window);
    auto* dialog = window->findChild<QFileDialog*>(QStringLiteral("openDialog"));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->nameFilters().size(), 4);
    EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("All Files (*)"));
    dialog->setDirectory(dir.path());
    dialog->selectFile(QStringLiteral("notes.txt"));
    // The count is checked right after this call with no wait, so the chosen file must be opened
    // before accept() returns.
    static_cast<QDialog*>(dialog)->accept();
    ASSERT_EQ(controller.windows().size(), 2);
    // Plain data opens as a new workbook with nothing to save back as.
    DocumentWindow* opened = controller.windows().last();
    EXPECT_EQ(opened->displayName(), QStringLiteral("notes.txt"));
    EXPECT_FALSE(opened->fileType());
}
