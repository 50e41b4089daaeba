// Saving what a type cannot hold, recovery copies of unsaved work, opening a
// file twice and the preferences taking effect, through the real windows.
#include "app/DocumentController.h"
#include "app/DocumentWindow.h"
#include "app/NoteBar.h"
#include "app/PreferencesWindow.h"
#include "editor/EditorController.h"
#include "editor/Preferences.h"
#include "grid/GridView.h"
#include "io/DocumentIO.h"
#include "io/RecoveryStore.h"
#include "support/GuiTestEnvironment.h"
#include "support/PackageDamage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

// Gives an empty array both for an empty file and for one that cannot be opened, so an isEmpty()
// check alone does not prove that the file exists.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Finds a visible top-level widget by type and object name, for dialogs that are not looked up
// through a window. Hidden ones are skipped, so a dialog that was closed but not yet deleted does
// not count; null when none matches.
template <typename T> T* shown(const QString& objectName) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible() && t->objectName() == objectName)
            return t;
    return nullptr;
}

// A controller over settings and a recovery folder of the test's own.
class Shell : public ::testing::Test {
protected:
    // The settings file does not exist yet, so a test starts from the defaults and sets its
    // preferences before it makes a controller.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        preferences = std::make_unique<Preferences>(settings.get());
    }
    // Runs after the test body, whose local controllers are gone by then. Dialogs still open are
    // closed here so that the next test does not find them with shown().
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(w))
                w->close();
        QApplication::processEvents();
    }
    QString recoveryFolder() const { return dir.filePath(QStringLiteral("recovery")); }
    // Every call makes a new controller over the same settings and recovery folder, so a second
    // one can play the next launch of the program.
    std::unique_ptr<DocumentController> controller() {
        return std::make_unique<DocumentController>(nullptr, preferences.get(), recoveryFolder());
    }
    // Types into the window's grid as a user does.
    static void type(DocumentWindow* w, const QString& text) {
        w->grid()->setFocus();
        QApplication::processEvents();
        // The focus widget is looked up again for each character, so the keys follow the focus if
        // the first one moves it, as when a cell editor opens.
        for (QChar c : text)
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
    }
    static void key(Qt::Key k, Qt::KeyboardModifiers m = {}) {
        // Pending focus changes are delivered first, so the key goes to the widget that holds the
        // focus after earlier input.
        QApplication::processEvents();
        QTest::keyClick(QApplication::focusWidget(), k, m);
    }

    // Preferences keeps a raw pointer to the settings, whose file lies in dir. Destroyed in
    // reverse order, each goes before what it depends on.
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<Preferences> preferences;
};

// Two sheets, a formula and a bold cell: CSV keeps only the first sheet's values.
LumeraDocument formattedWorkbook() {
    Sheet first(QStringLiteral("Data"), 500, 26);
    first.cellPtr(0, 0)->setValue(QStringLiteral("2"));
    first.cellPtr(0, 1)->setValue(QStringLiteral("=A1*2"));
    // The result is stored beside the formula, and a CSV save is expected to write it: A1 and B1
    // come out as "2,4".
    first.cellPtr(0, 1)->setComputedValue(QStringLiteral("4"));
    CellFormat bold;
    bold.isBold = true;
    first.cellPtr(0, 0)->setFormat(bold);
    Sheet second(QStringLiteral("More"), 500, 26);
    second.cellPtr(0, 0)->setValue(QStringLiteral("x"));
    return LumeraDocument(QList<Sheet>{first, second});
}

} // namespace

TEST_F(Shell, SavingToATypeThatLosesDataAsksOnceAndKeepsTheModifiedMark) {
    auto c = controller();
    const QString path = dir.filePath(QStringLiteral("book.csv"));
    // Creates an empty file to open; the temporary QFile closes it at the end of the statement.
    QFile(path).open(QIODevice::WriteOnly);
    DocumentWindow* window = c->openFile(path);
    ASSERT_TRUE(window);
    // Replaces the whole document, so the window now holds two sheets, a formula and a format
    // while its file type is still CSV.
    window->modify([](LumeraDocument& d) { d = formattedWorkbook(); });
    ASSERT_TRUE(showActive(window));

    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    auto* question = window->findChild<QMessageBox*>(QStringLiteral("lossQuestion"));
    ASSERT_TRUE(question);
    EXPECT_TRUE(question->text().contains(QStringLiteral("other sheets, formulas")) &&
                question->text().contains(QStringLiteral("formats")))
        << question->text().toStdString();
    EXPECT_TRUE(readAll(path).isEmpty()); // nothing written before the answer
    QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("keepFormat")), Qt::LeftButton);
    // A1 is 2 and B1 is written as its result 4, not as =A1*2. The second sheet's "x" is absent.
    EXPECT_EQ(readAll(path), "2,4\n");
    // The file holds less than the window: closing must still ask.
    EXPECT_TRUE(window->isModified());
    EXPECT_TRUE(window->isWindowModified());

    // Asked once: the next save of the same file goes straight through.
    ASSERT_TRUE(waitUntil([&] { return !window->findChild<QMessageBox*>(QStringLiteral("lossQuestion")); }));
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(window->findChild<QMessageBox*>(QStringLiteral("lossQuestion")));

    window->requestClose();
    EXPECT_TRUE(window->findChild<QMessageBox*>(QStringLiteral("closeQuestion")));
}

namespace {

// An ODS as LibreOffice saves one with two charts and a picture: each chart
// a document of its own in the package, listed with the picture in the manifest.
QByteArray odsWithCharts() {
    // A template for one manifest line. It is copied before each use because QByteArray::replace()
    // changes the array in place, and the first use would otherwise consume the %1 and %2.
    const QByteArray entry = R"(<manifest:file-entry manifest:full-path="%1" manifest:media-type="%2"/>)";
    const QByteArray manifest =
        R"(<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0">)" +
        QByteArray(entry).replace("%1", "/").replace("%2", "application/vnd.oasis.opendocument.spreadsheet") +
        QByteArray(entry).replace("%1", "Object 1/").replace("%2", "application/vnd.oasis.opendocument.chart") +
        QByteArray(entry).replace("%1", "Object 2/").replace("%2", "application/vnd.oasis.opendocument.chart") +
        QByteArray(entry).replace("%1", "Pictures/1.png").replace("%2", "image/png") + "</manifest:manifest>";
    // One sheet, "Data", with a picture frame among its shapes and the number 1 in A1, so the file
    // has a cell to read as well as content that is only reported.
    const QByteArray content =
        R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
        R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")"
        R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"><office:body><office:spreadsheet>)"
        R"(<table:table table:name="Data"><table:shapes><draw:frame><draw:image xlink:href="Pictures/1.png"/>)"
        R"(</draw:frame></table:shapes><table:table-row><table:table-cell office:value-type="float")"
        R"( office:value="1"><text:p>1</text:p></table:table-cell></table:table-row></table:table>)"
        R"(</office:spreadsheet></office:body></office:document-content>)";
    // The paths match the manifest entries: two Object folders and one file under Pictures, which
    // the note is expected to count as "2 charts" and "1 picture".
    return packagedamage::deflatedPackage({{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"},
                                           {QStringLiteral("META-INF/manifest.xml"), manifest},
                                           {QStringLiteral("content.xml"), content},
                                           {QStringLiteral("Object 1/content.xml"), "<chart/>"},
                                           {QStringLiteral("Object 2/content.xml"), "<chart/>"},
                                           {QStringLiteral("Pictures/1.png"), "png"}});
}

// Several boxes of one name can hang under a window when an answered one is not yet deleted, so
// only a visible one counts.
QMessageBox* visibleBox(QWidget* window, const char* name) {
    for (QMessageBox* b : window->findChildren<QMessageBox*>(QLatin1String(name)))
        if (b->isVisible())
            return b;
    return nullptr;
}

// Looks again after the wait instead of trusting its result, so a box that never shows comes back
// as null for the caller to assert on.
QMessageBox* waitForBox(QWidget* window, const char* name) {
    waitUntil([&] { return visibleBox(window, name) != nullptr; });
    return visibleBox(window, name);
}

// The window's Save As dialog once it shows; none when it does not.
QFileDialog* waitForSaveDialog(QWidget* window) {
    // Set from inside the polling lambda, and still null if the wait runs out. Hidden dialogs are
    // passed over, which matters when a window has already shown one and opens a second.
    QFileDialog* dialog = nullptr;
    waitUntil([&] {
        for (auto* d : window->findChildren<QFileDialog*>(QStringLiteral("saveDialog")))
            if (d->isVisible())
                dialog = d;
        return dialog != nullptr;
    });
    return dialog;
}

// Writes odsWithCharts() as FOLDER/charts.ods, opens it through `c` and
// dismisses the note the open shows; its text goes to `note`. None when the
// window or its note does not come.
DocumentWindow* openNoted(DocumentController& c, const QString& folder, QString* note = nullptr) {
    const QString path = QDir(folder).filePath(QStringLiteral("charts.ods"));
    QFile file(path);
    const QByteArray bytes = odsWithCharts();
    // A short write counts as failure too, so a test does not go on with a cut-off package.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return nullptr;
    // Closing flushes the buffered bytes to disk; openFile() below reads the file by its path.
    file.close();
    DocumentWindow* window = c.openFile(path);
    if (!window || !showActive(window) || !window->openNote()->isVisible())
        return nullptr;
    // Taken before the note is dismissed, while it is known to be showing.
    if (note)
        *note = window->openNote()->text();
    QTest::mouseClick(window->openNote()->closeButton(), Qt::LeftButton);
    // A note that stays after the click also gives null, so a caller's single check of the window
    // covers opening, showing and dismissing.
    return window->openNote()->isVisible() ? nullptr : window;
}

} // namespace

// What the file holds and Lumera does not read is said when it opens; a
// save over it asks first, naming it, and "Save Anyway" writes the workbook
// and asks no more, since the file no longer holds more than the window.
TEST_F(Shell, AFileHoldingWhatLumeraDoesNotReadSaysSoAndAsksBeforeASaveOverIt) {
    auto c = controller();
    QString note;
    DocumentWindow* window = openNoted(*c, dir.path(), &note);
    ASSERT_TRUE(window);
    EXPECT_TRUE(note.contains(QStringLiteral("charts.ods")) && note.contains(QStringLiteral("2 charts")) &&
                note.contains(QStringLiteral("1 picture")))
        << note.toStdString();
    const QString path = window->filePath();
    // The bytes as first written, to prove below that nothing touches the file until the question
    // is answered.
    const QByteArray original = readAll(path);

    ASSERT_TRUE(showActive(window));
    // Typed through the grid, so the window is modified by the path a user takes and the save has
    // something to write.
    type(window, QStringLiteral("2"));
    key(Qt::Key_Return);
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    QMessageBox* question = waitForBox(window, "lossQuestion");
    ASSERT_TRUE(question);
    EXPECT_TRUE(question->text().contains(QStringLiteral("2 charts")) &&
                question->text().contains(QStringLiteral("1 picture")))
        << question->text().toStdString();
    EXPECT_EQ(readAll(path), original); // nothing written before the answer
    QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("saveAnyway")), Qt::LeftButton);
    EXPECT_NE(readAll(path), original);
    EXPECT_FALSE(window->isModified()); // the file holds what the window holds

    ASSERT_TRUE(waitUntil([&] { return !visibleBox(window, "lossQuestion"); }));
    // Modifies the window again, this time in A2, so that the second save has new content. The
    // loss was accepted with the first save and the charts are gone from the file, so there is
    // nothing left to ask about.
    window->modify([](LumeraDocument& d) { d.sheets[0].cellPtr(1, 0)->setValue(QStringLiteral("3")); });
    window->save();
    EXPECT_FALSE(visibleBox(window, "lossQuestion"));
    EXPECT_FALSE(window->isModified());
}

// "Save As…" from the question saves elsewhere and leaves the file read as it was.
TEST_F(Shell, SavingElsewhereKeepsTheFileThatHoldsWhatLumeraDoesNotRead) {
    auto c = controller();
    DocumentWindow* window = openNoted(*c, dir.path());
    ASSERT_TRUE(window);
    const QString path = window->filePath();
    const QByteArray original = readAll(path);
    window->modify([](LumeraDocument& d) { d.sheets[0].cellPtr(1, 0)->setValue(QStringLiteral("2")); });
    window->save();
    QMessageBox* question = waitForBox(window, "lossQuestion");
    ASSERT_TRUE(question);
    QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("saveElsewhere")), Qt::LeftButton);
    QFileDialog* dialog = waitForSaveDialog(window);
    ASSERT_TRUE(dialog);
    // The dialog starts from the type of the file that was opened, not from XLSX.
    EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("OpenDocument Spreadsheet (*.ods)"));
    const QString copy = dir.filePath(QStringLiteral("copy.ods"));
    // Typed as a user types a new name over the one proposed.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(name);
    name->setText(copy);
    // QFileDialog::accept() is protected while QDialog's is public. The call is virtual, so the
    // file dialog's own handling still runs.
    static_cast<QDialog*>(dialog)->accept();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(copy); }));
    EXPECT_EQ(readAll(path), original);
    // The window now belongs to the copy, so later saves go there and not to the file with the
    // charts.
    EXPECT_EQ(QFileInfo(window->filePath()).fileName(), QStringLiteral("copy.ods"));
    EXPECT_FALSE(window->isModified());
}

// A file whose permissions forbid writing is never replaced, though its folder
// allows it: the save is refused with a message that offers Save As.
TEST_F(Shell, SavingOverAReadOnlyFileIsRefusedAndOffersSaveAs) {
    auto c = controller();
    const QString path = dir.filePath(QStringLiteral("locked.csv"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1\n");
    }
    DocumentWindow* window = c->openFile(path);
    ASSERT_TRUE(window);
    // Write permission is dropped only after the window has read the file, so the refusal has to
    // come from a check made at the time of saving.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    ASSERT_TRUE(showActive(window));
    window->modify([](LumeraDocument& d) { d.sheets[0].cellPtr(0, 0)->setValue(QStringLiteral("2")); });
    window->save();
    QMessageBox* refusal = waitForBox(window, "readOnlyRefusal");
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->text().contains(QStringLiteral("locked.csv"))) << refusal->text().toStdString();
    EXPECT_EQ(readAll(path), "1\n");
    QTest::mouseClick(refusal->findChild<QPushButton*>(QStringLiteral("saveElsewhere")), Qt::LeftButton);
    QFileDialog* dialog = waitForSaveDialog(window);
    ASSERT_TRUE(dialog);
    // Giving up the dialog must leave everything as it was: the file still holds "1", and the
    // window still counts its "2" as unsaved.
    dialog->reject();
    EXPECT_EQ(readAll(path), "1\n");
    EXPECT_TRUE(window->isModified());
    // Made writable again so that the temporary folder can be removed on systems that do not
    // delete read-only files.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// A new workbook is sent to a CSV name, which raises the loss question. Its XLSX button must
// reopen the save dialog with the XLSX type instead of writing, and the save that follows loses
// nothing.
TEST_F(Shell, SaveAsXlsxFromTheLossQuestionOffersAnXlsxName) {
    auto c = controller();
    DocumentWindow* window = c->newDocument();
    window->modify([](LumeraDocument& d) { d = formattedWorkbook(); });
    ASSERT_TRUE(showActive(window));
    window->saveAs();
    auto* dialog = window->findChild<QFileDialog*>(QStringLiteral("saveDialog"));
    ASSERT_TRUE(dialog);
    dialog->setDirectory(dir.path());
    dialog->selectFile(QStringLiteral("table.csv"));
    static_cast<QDialog*>(dialog)->accept();
    QMessageBox* question = nullptr;
    // The lambda assigns and tests in one step: the wait ends once the box exists, and question
    // then points to it.
    ASSERT_TRUE(waitUntil([&] { return (question = window->findChild<QMessageBox*>(QStringLiteral("lossQuestion"))); }));
    QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("saveAsXlsx")), Qt::LeftButton);
    QFileDialog* again = waitForSaveDialog(window);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->selectedNameFilter(), QStringLiteral("XLSX Workbook (*.xlsx)"));
    // Choosing the CSV name alone must not create the file, since the question came before any
    // writing.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("table.csv"))));
    again->setDirectory(dir.path());
    again->selectFile(QStringLiteral("table.xlsx"));
    static_cast<QDialog*>(again)->accept();
    // The file type changes once the save has gone through, so it serves as the sign that the
    // second dialog did its work.
    ASSERT_TRUE(waitUntil([&] { return window->fileType() == DocumentType::Xlsx; }));
    EXPECT_FALSE(window->isModified());
}

TEST_F(Shell, UnsavedWorkIsCopiedAtTheIntervalAndOfferedAfterACrash) {
    // Far shorter than the default of 30, so that a copy falls within the 4000 that the waits
    // below allow.
    preferences->setAutoSaveInterval(1);
    auto first = controller();
    DocumentWindow* window = first->newDocument();
    ASSERT_TRUE(showActive(window));
    type(window, QStringLiteral("kept"));
    key(Qt::Key_Return);
    const QString copy = recoveryFolder();
    // Collects the copies two levels down, as recovery/SESSION/NAME.xlsx. It reads the disk at
    // each call, and a recovery folder that does not exist yet simply gives an empty list.
    const auto copies = [&] {
        QStringList found;
        for (const QString& session : QDir(copy).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            for (const QString& f : QDir(copy + u'/' + session).entryList({QStringLiteral("*.xlsx")}))
                found << copy + u'/' + session + u'/' + f;
        return found;
    };
    ASSERT_TRUE(waitUntil([&] { return copies().size() == 1; }, 4000));

    // Saving removes the copy.
    const QString saved = dir.filePath(QStringLiteral("saved.xlsx"));
    ASSERT_TRUE(window->saveTo(saved, DocumentType::Xlsx));
    EXPECT_TRUE(copies().isEmpty());
    // An XLSX file is a ZIP archive, and those begin with the letters PK.
    EXPECT_EQ(readAll(saved).left(2), "PK"); // the user's file, not a copy over it

    // A new change is copied again; the process "dies" with the window open.
    type(window, QStringLiteral("more"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return copies().size() == 1; }, 4000));
    {
        // What a crash leaves: the copy, and a lock no process holds.
        QPointer<DocumentWindow> alive(window);
        window->hide();
        // Deleted directly instead of through requestClose(), which would ask about the changes
        // and, if they were discarded, remove the copy this test needs.
        delete window;
        // The controller has to go before the second one starts, so that its session counts as
        // left behind and not as one still running.
        first.reset();
    }
    // Tearing down the window and its controller must not clean up the copy of unsaved work.
    ASSERT_EQ(copies().size(), 1);

    // Plays the next launch: same recovery folder, and no files given to open.
    auto second = controller();
    second->start({});
    QMessageBox* offer = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (offer = shown<QMessageBox>(QStringLiteral("recoveryQuestion"))); }));
    EXPECT_TRUE(offer->text().contains(QStringLiteral("saved.xlsx"))) << offer->text().toStdString();
    QPushButton* restore = nullptr;
    // The button is picked by its label, so a change of the wording "Restore" has to be made here
    // as well.
    for (QAbstractButton* b : offer->buttons())
        if (b->text() == QStringLiteral("Restore"))
            restore = qobject_cast<QPushButton*>(b);
    ASSERT_TRUE(restore);
    QTest::mouseClick(restore, Qt::LeftButton);
    DocumentWindow* restored = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The restored window carries the path of the user's file, not that of the copy, so a
        // later save goes back to saved.xlsx.
        for (DocumentWindow* w : second->windows())
            if (w->filePath() == saved)
                restored = w;
        return restored != nullptr;
    }));
    // Its content comes from the copy and is newer than saved.xlsx, so it has to count as unsaved.
    EXPECT_TRUE(restored->isModified());
    // The untouched blank window of the start gave way to it.
    EXPECT_TRUE(waitUntil([&] { return second->windows().size() == 1; }));
    // Return after "kept" in A1 moved the selection down, so "more" was typed into A2, which is
    // row 1, column 0.
    EXPECT_EQ(restored->document().sheets[0].cellAt(1, 0).value(), QStringLiteral("more"));

    // Discarding a modified window's changes removes its copy.
    restored->requestClose();
    auto* question = restored->findChild<QMessageBox*>(QStringLiteral("closeQuestion"));
    ASSERT_TRUE(question);
    question->button(QMessageBox::Discard)->click();
    EXPECT_TRUE(waitUntil([&] { return copies().isEmpty(); }));
}

TEST_F(Shell, DiscardingACopyLeftBehindDeletesIt) {
    {
        // Leaving this block destroys the store but not its copy, which is the state a crashed
        // session leaves behind.
        RecoveryStore crashed(recoveryFolder());
        // A false result from write() means success here.
        ASSERT_FALSE(crashed.write(QStringLiteral("w1"), formattedWorkbook(), RecoveryStore::Copy{}));
    }
    auto c = controller();
    c->start({});
    QMessageBox* offer = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (offer = shown<QMessageBox>(QStringLiteral("recoveryQuestion"))); }));
    for (QAbstractButton* b : offer->buttons())
        if (b->text() == QStringLiteral("Discard"))
            QTest::mouseClick(b, Qt::LeftButton);
    // The question has to be gone before the folder is read, since the deletion follows from its
    // answer.
    ASSERT_TRUE(waitUntil([&] { return !shown<QMessageBox>(QStringLiteral("recoveryQuestion")); }));
    EXPECT_TRUE(RecoveryStore(recoveryFolder()).leftBehind().isEmpty());
    // The session's folder goes along with its copy. The running controller has none either, as it
    // has no unsaved work to copy.
    EXPECT_TRUE(QDir(recoveryFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(Shell, OpeningAnOpenFileBringsItsWindowForward) {
    auto c = controller();
    const QString path = dir.filePath(QStringLiteral("one.csv"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("1\n");
    f.close();
    DocumentWindow* window = c->openFile(path);
    ASSERT_TRUE(window);
    c->newDocument();
    // The same file spelled differently, with "/./" in the path, must still be matched to its
    // window. The blank document opened in between makes sure that the CSV window is not just the
    // latest one.
    EXPECT_EQ(c->openFile(dir.path() + QStringLiteral("/./one.csv")), window);
    // The CSV window and the blank one; a third would mean that the file was opened twice.
    EXPECT_EQ(c->windows().size(), 2);
}

TEST_F(Shell, PreferencesTakeEffectInEveryWindow) {
    // Set before the controller exists, so the windows below have to pick these values up when
    // they are created.
    preferences->setDefaultZoom(150);
    preferences->setDefaultColumnWidth(60);
    preferences->setDefaultFontSize(16);
    preferences->setDefaultFileFormat(QStringLiteral("ods"));
    preferences->setCsvSeparator(QStringLiteral("semicolon"));
    auto c = controller();
    DocumentWindow* a = c->newDocument();
    DocumentWindow* b = c->newDocument();
    // The preference is a percentage and the grid holds a factor: 150 becomes 1.5.
    EXPECT_EQ(a->grid()->record().zoomLevel, 1.5);
    EXPECT_EQ(a->grid()->record().defaultColumnWidth, 60);
    EXPECT_EQ(a->document().defaultFontSize, 16);
    EXPECT_EQ(a->grid()->record().defaultFontSize, 16);

    // Grid lines and headers go at once, in every window, from the window's check boxes.
    c->showPreferences();
    PreferencesWindow* prefs = c->preferencesWindow();
    ASSERT_TRUE(showActive(prefs));
    // Both check boxes are on the Grid page, which must be the current tab for the clicks to reach
    // them.
    prefs->tabs()->setCurrentIndex(1);
    for (const QString& name : {Preferences::showGridLinesKey, Preferences::showRowColHeadersKey}) {
        auto* box = prefs->findChild<QCheckBox*>(name);
        ASSERT_TRUE(box);
        // Both options start out on, so one click turns each off. The click is near the left edge,
        // where the indicator is.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    }
    QApplication::processEvents();
    for (DocumentWindow* w : {a, b}) {
        EXPECT_FALSE(w->grid()->record().showGridLines);
        EXPECT_FALSE(w->grid()->record().showHeaders);
        // Hiding the headers must also give up their space in the layout, not just stop drawing
        // them.
        EXPECT_EQ(w->grid()->geometry().rowHeaderWidth(), 0);
    }
    // Nothing of the grid's lines is drawn on an empty sheet.
    b->resize(900, 600);
    ASSERT_TRUE(showActive(b));
    QImage image(b->grid()->viewport()->size(), QImage::Format_RGB32);
    b->grid()->viewport()->render(&image);
    // Away from the selected A1, every row and column of pixels is the sheet's background.
    const QRgb background = image.pixel(image.width() - 20, image.height() - 20);
    // Counts differing pixels along two lines through the image. The scan down the middle column
    // crosses horizontal grid lines, the scan along the middle row crosses vertical ones, so even
    // a single line left in either range makes the sum nonzero.
    int other = 0;
    for (int y = 60; y < image.height(); ++y)
        other += image.pixel(image.width() / 2, y) != background;
    for (int x = 250; x < image.width(); ++x)
        other += image.pixel(x, image.height() / 2) != background;
    EXPECT_EQ(other, 0) << "grid lines drawn";

    // Save As proposes the preferred type, and CSV saves take the separator.
    a->saveAs();
    auto* dialog = a->findChild<QFileDialog*>(QStringLiteral("saveDialog"));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("OpenDocument Spreadsheet (*.ods)"));
    dialog->reject();
    a->modify([](LumeraDocument& d) {
        d.sheets[0].cellPtr(0, 0)->setValue(QStringLiteral("1"));
        // Contains the separator itself, so the cell has to be quoted in the file: 1;"x;y".
        d.sheets[0].cellPtr(0, 1)->setValue(QStringLiteral("x;y"));
    });
    // No dialog is involved, so the semicolon can only come from the preference.
    ASSERT_TRUE(a->saveTo(dir.filePath(QStringLiteral("s.csv")), DocumentType::Csv));
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("s.csv"))), "1;\"x;y\"\n");
}

TEST_F(Shell, OnLaunchShowsTheOpenDialogAndFallsBackToABlankWorkbook) {
    preferences->setNewWindowBehavior(QStringLiteral("open"));
    auto c = controller();
    c->start({});
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = shown<QFileDialog>(QStringLiteral("openDialog"))); }));
    // The dialog comes up before any workbook window exists, which is why it is looked for among
    // the top-level widgets.
    EXPECT_TRUE(c->windows().isEmpty());
    // Waits past the delay of the startup check, so that a blank window opened by it would have
    // appeared by now.
    QTest::qWait(DocumentController::startupCheckMs + 100);
    EXPECT_TRUE(c->windows().isEmpty()); // the dialog is the start
    dialog->reject();
    ASSERT_TRUE(waitUntil([&] { return c->windows().size() == 1; }));
    // With a workbook window in place, closing the last window has to end the program again.
    EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
}

TEST_F(Shell, PreferencesCloseWithEscapeCtrlWAndTheirButton) {
    auto c = controller();
    // Stays open throughout, so the preferences are not the last window when they close.
    DocumentWindow* window = c->newDocument();
    Q_UNUSED(window);
    const std::function<void(PreferencesWindow*)> closers[] = {
        [](PreferencesWindow* p) { QTest::keyClick(p, Qt::Key_Escape); },
        [](PreferencesWindow* p) { QTest::keyClick(p, Qt::Key_W, Qt::ControlModifier); },
        [](PreferencesWindow* p) {
            QTest::mouseClick(p->findChild<QPushButton*>(QStringLiteral("closeButton")), Qt::LeftButton);
        },
    };
    // Each way of closing starts from showPreferences(), so this also covers showing the
    // preferences again after they were closed.
    for (const auto& close : closers) {
        c->showPreferences();
        PreferencesWindow* prefs = c->preferencesWindow();
        ASSERT_TRUE(showActive(prefs));
        close(prefs);
        // Looks at visibility alone, so the window object has to outlive its closing.
        EXPECT_TRUE(waitUntil([&] { return !prefs->isVisible(); }));
    }
}

TEST_F(Shell, AnOdsSaveKeepingTheFormatOfAnUneditedWorkbookLeavesItMarked) {
    // Read from an XLSX, unedited: its tab colour has no place in ODS.
    const QString xlsx = dir.filePath(QStringLiteral("book.xlsx"));
    LumeraDocument book = formattedWorkbook();
    book.sheets[0].tabColorHex = QStringLiteral("FF0000");
    // A false result from saveFile() means success here.
    ASSERT_FALSE(DocumentIO::saveFile(book, xlsx, DocumentType::Xlsx));
    auto c = controller();
    DocumentWindow* window = c->openFile(xlsx);
    ASSERT_TRUE(window);
    ASSERT_TRUE(showActive(window));
    // The starting point of the test: whatever marks the window later is the lossy save, not an
    // edit.
    ASSERT_FALSE(window->isModified());

    window->saveAs();
    QFileDialog* dialog = waitForSaveDialog(window);
    ASSERT_TRUE(dialog);
    dialog->setDirectory(dir.path());
    // The type is chosen before the name, so the dialog already stands on ODS when book.ods is
    // entered.
    dialog->selectNameFilter(QStringLiteral("OpenDocument Spreadsheet (*.ods)"));
    dialog->selectFile(QStringLiteral("book.ods"));
    static_cast<QDialog*>(dialog)->accept();
    QMessageBox* question = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (question = window->findChild<QMessageBox*>(QStringLiteral("lossQuestion"))); }));
    QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("keepFormat")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return window->fileType() == DocumentType::Ods; }));
    // The ODS file lacks the tab colour the window still holds, so the window counts as modified
    // though nobody edited it.
    EXPECT_TRUE(window->isModified());
    EXPECT_TRUE(window->isWindowModified());

    // The answered question has to be gone, so that the next key press goes to the window and not
    // to a box in front of it.
    ASSERT_TRUE(waitUntil([&] { return !window->findChild<QMessageBox*>(QStringLiteral("lossQuestion")); }));
    ASSERT_TRUE(showActive(window));
    // Turns null if Ctrl+W closes and deletes the window without asking. The wait below then fails
    // instead of reading a deleted window.
    const QPointer<DocumentWindow> alive(window);
    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return alive && alive->findChild<QMessageBox*>(QStringLiteral("closeQuestion")); }));
}

// A file another program replaced since the window read it is not saved over
// by Ctrl+S without a word: the window asks. Cancel and Save As leave the
// other program's file as it is; Replace writes the workbook, and the next
// save over the file it wrote asks nothing.
TEST_F(Shell, AFileChangedOnDiskIsNotSavedOverWithoutAsking) {
    auto c = controller();
    const QString path = dir.filePath(QStringLiteral("shared.csv"));
    // Returns nothing because ASSERT_TRUE needs a void function; a failure leaves this lambda, not
    // the whole test.
    const auto writeFile = [&](const QByteArray& bytes) {
        QFile f(path + QStringLiteral(".new"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        // Replaced as other programs save: a new file renamed over the old.
        QFile::remove(path);
        // QFile::rename() does not overwrite an existing file, so the old one had to be removed
        // first.
        ASSERT_TRUE(QFile::rename(f.fileName(), path));
    };
    writeFile("1\n");
    DocumentWindow* window = c->openFile(path);
    ASSERT_TRUE(window);
    ASSERT_TRUE(showActive(window));
    type(window, QStringLiteral("7"));
    key(Qt::Key_Return);
    // From here on the two sides differ: the window holds 7, the file holds 2.
    writeFile("2\n");
    const auto saveWithKeys = [&] {
        // Focus returns to the grid first, since a dialog may have had it after an earlier
        // attempt. The result is null when no question shows.
        window->grid()->setFocus();
        key(Qt::Key_S, Qt::ControlModifier);
        return waitForBox(window, "changedOnDiskQuestion");
    };
    QMessageBox* question = saveWithKeys();
    ASSERT_TRUE(question);
    EXPECT_TRUE(question->text().contains(QStringLiteral("shared.csv"))) << question->text().toStdString();
    question->reject();
    // Until the old box is hidden, the next saveWithKeys() could pick it up as its own question.
    ASSERT_TRUE(waitUntil([&] { return !question->isVisible(); }));
    EXPECT_EQ(readAll(path), "2\n");
    EXPECT_TRUE(window->isModified());

    question = saveWithKeys();
    ASSERT_TRUE(question);
    QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("saveElsewhere")), Qt::LeftButton);
    QFileDialog* dialog = waitForSaveDialog(window);
    ASSERT_TRUE(dialog);
    dialog->reject();
    EXPECT_EQ(readAll(path), "2\n");

    // Neither Cancel nor the abandoned Save As counts as consent, so a third attempt still has to
    // ask.
    question = saveWithKeys();
    ASSERT_TRUE(question);
    QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("replaceChanged")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return readAll(path) == "7\n"; })) << readAll(path).toStdString();
    EXPECT_FALSE(window->isModified());

    // Saved over by this window: the next save writes without a question.
    type(window, QStringLiteral("8"));
    key(Qt::Key_Return);
    window->grid()->setFocus();
    key(Qt::Key_S, Qt::ControlModifier);
    // The 7 was followed by Return, so the 8 went into A2 and the file gets a second row.
    // saveWithKeys() is not used here because it would wait for a question that must not come.
    ASSERT_TRUE(waitUntil([&] { return readAll(path) == "7\n8\n"; })) << readAll(path).toStdString();
    EXPECT_EQ(visibleBox(window, "changedOnDiskQuestion"), nullptr);
}
