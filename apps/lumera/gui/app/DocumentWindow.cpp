/*
 * Builds the window around one workbook and takes it through editing, saving and closing. Edits
 * raise the binding's generation; comparing it with the generation last saved decides the modified
 * mark, the recovery copies and the question on closing. A save runs from save() or saveAs()
 * through saveChecked(), which may put a question first, down to saveTo(), which writes the file
 * and updates the saved state. Questions answer later through callbacks, so results travel in a
 * Done callback instead of a return value. A close that needs an answer is ignored at first and
 * repeated once the user has decided.
 */
#include "app/DocumentWindow.h"

#include "charts/ChartOverlay.h"
#include "dialogs/DialogHost.h"
#include "dialogs/EditorDialogs.h"
#include "dialogs/FindBar.h"
#include "dialogs/WindowQuestion.h"
#include "tools/DataToolDialogs.h"
#include "tools/MacroEditorDialog.h"
#include "tools/WhatIfDialogs.h"
#include "tools/ProtectionDialogs.h"
#include "app/DocumentController.h"
#include "app/EditorActionsRegistry.h"
#include "app/EditorMenuBar.h"
#include "app/DataBesidePrompt.h"
#include "app/EditorWindowWiring.h"
#include "app/TypingFade.h"
#include "app/ValidationPrompts.h"
#include "editor/EditorController.h"
#include "editor/Preferences.h"
#include "io/RecoveryStore.h"
#include "grid/EditorGridHost.h"
#include "app/CalculationBusy.h"
#include "app/EditorStatusBar.h"
#include "app/FormatBar.h"
#include "app/FormulaBar.h"
#include "app/NoteBar.h"
#include "app/GridContextMenu.h"
#include "app/SheetTabStrip.h"
#include <QToolButton>
#include "formula/FormulaAssistViews.h"
#include "grid/GridPainter.h"
#include "grid/GridView.h"
#include "editor/SystemClipboard.h"
#include "editor/UndoStackAdapter.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QFrame>
#include <QVBoxLayout>
#include <QUndoStack>
#include <QTimer>
#include <QUuid>
#include <algorithm>

namespace {

// saveAsProposing() lists these same labels as its name filters, so the text returned here matches
// an entry exactly when it is handed to selectNameFilter().
QString filterOf(DocumentType type) {
    return QString::fromLatin1(DocumentIO::info(type).filterLabel);
}

// A document can come from a type that can be read but not written. save() then turns to Save As,
// and a preferred type that fails this test is passed over.
bool isWritable(DocumentType type) {
    for (const DocumentTypeInfo& t : DocumentIO::writableTypes())
        if (t.type == type)
            return true;
    return false;
}

} // namespace

namespace {

// A workbook that names no default font gets the one its plain cells are drawn
// in, so that a save writes the font the user saw.
LumeraDocument namingTheDrawnFont(LumeraDocument document) {
    // A name that is present but empty counts as missing. The default cell format is passed in, so
    // the answer is the family of a cell without formatting of its own.
    if (!document.defaultFontName || document.defaultFontName->isEmpty())
        document.defaultFontName = GridPainter::drawnFamily(CellFormat{}, std::nullopt);
    return document;
}

} // namespace

// The order of construction matters here: the binding, undo adapter and clipboard exist before the
// editor that uses them, the views follow the editor, and the menus come after the dialogs they
// refer to. An empty `filePath` means an untitled document, shown under `untitledName`. A null
// `controller` makes the editor and preferences() fall back to their own defaults.
DocumentWindow::DocumentWindow(DocumentController* controller, LumeraDocument document,
                               const QString& filePath, std::optional<DocumentType> fileType,
                               const QString& untitledName)
    : m_controller(controller), m_binding(new DocumentBinding(namingTheDrawnFont(std::move(document)), this)), m_filePath(filePath),
      m_fileType(fileType), m_untitledName(untitledName), m_undoStack(new QUndoStack(this)),
      m_undoAdapter(std::make_unique<UndoStackAdapter>(m_undoStack)),
      m_clipboard(std::make_unique<SystemClipboard>()),
      m_editor(new EditorController(*m_binding, m_undoAdapter.get(), controller ? &controller->preferences() : nullptr, QLocale(), this)) {
    // The editor gets a plain pointer while the window keeps ownership, so the clipboard has to
    // outlive the editor; the destructor sees to that.
    m_editor->clipboard().setClipboard(m_clipboard.get());
    // The document as loaded is the baseline: edits move the generation away from this number, and
    // that is what makes the window count as modified.
    m_savedGeneration = m_binding->editGeneration();
    // Remembers the state of the file as it was read. changedOnDisk() compares against it before a
    // save replaces the file.
    m_diskStamp = DocumentIO::fileStamp(filePath);
    // The list is kept together with the path it belongs to, because the loss threatens that file
    // alone. Saving under another name leaves the file, and what it holds, in place.
    if (!filePath.isEmpty() && !m_binding->document().notKept.isEmpty()) {
        m_notKept = m_binding->document().notKept;
        m_notKeptFile = filePath;
    }
    // Held back until noteWhatIsNotKept() shows them, which also empties the list so that they
    // appear once.
    if (!filePath.isEmpty())
        m_openNotes = m_binding->document().notes;
    connect(m_binding, &DocumentBinding::changed, this, [this] {
        refreshTitle();
        emit documentChanged();
    });
    // An accepted close also destroys the window. Callbacks that may run later therefore hold it
    // through a QPointer and test that before using it.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(900, 600);
    resize(1200, 800);

    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // A widget has one place in a layout, so this makes a new line per call instead of sharing
    // one.
    const auto divider = [content] {
        auto* line = new QFrame(content);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Plain);
        line->setFixedHeight(1);
        line->setForegroundRole(QPalette::Mid);
        return line;
    };
    // The addWidget() calls below decide the order on screen, not these constructions. Qt takes
    // its default Tab order from construction, so moving these lines can change how the keyboard
    // travels through the window.
    m_formulaBar = new FormulaBar(m_editor, content);
    m_gridHost = new EditorGridHost(m_editor, content);
    m_statusBar = new EditorStatusBar(m_editor, content);
    m_formatBar = new FormatBar(m_editor, content);
    column->addWidget(m_formatBar);
    column->addWidget(divider());
    m_openNote = new NoteBar(content);
    m_openNote->setObjectName(QStringLiteral("openNote"));
    column->addWidget(m_openNote);
    m_findBar = new FindBar(*m_editor, content);
    column->addWidget(m_findBar);
    column->addWidget(m_formulaBar);
    column->addWidget(divider());
    // The stretch of 1 gives the grid the spare height; the bars around it have no stretch and
    // stay at the height they ask for.
    column->addWidget(m_gridHost->view(), 1);
    m_sheetTabs = new SheetTabStrip(m_editor, content);
    column->addWidget(m_sheetTabs);
    // Ending a rename leaves the keyboard in the tab strip, so it is handed back to the grid and
    // typing goes into cells again.
    connect(m_sheetTabs, &SheetTabStrip::renameEnded, this, [this] { m_gridHost->view()->setFocus(); });
    m_sheetTabs->setCaretHook([grid = m_gridHost->view()] { return grid->editCaret(); });
    column->addWidget(divider());
    column->addWidget(m_statusBar);
    setCentralWidget(content);
    // Menus reach this editor while the keyboard is anywhere in its content.
    EditorActionsRegistry::publish(content, &m_editor->state().editorActions);
    m_formulaAssist = new FormulaAssistViews(*m_editor, m_gridHost->view(), m_gridHost->view(), this);
    m_formulaAssist->setInsertFunctionButton(m_formulaBar->insertFunctionButton());
    new ChartOverlay(*m_editor, m_gridHost->view()); // owned by the grid
    m_gridHost->view()->setFocus();
    // The hooks fill the menu when it is asked for, so the entries are built from the editor's
    // state at that moment and not from the state at start-up.
    m_gridHost->view()->setContextMenuHook([this](QMenu& menu) { GridContextMenu::fill(menu, *m_editor); });
    m_gridHost->view()->setOtherCaretHook([bar = m_formulaBar] { return bar->caret(); });
    m_gridHost->view()->setHeaderMenuHook(
        [this](QMenu& menu, int column, int row) { GridContextMenu::fillHeader(menu, *m_editor, column, row); });
    m_dialogs = new DialogHost(m_editor->state(), this);
    // A dialog may act on the document, so the cell entry in progress is finished first. The hook
    // passes on the result of endEntry(), where false means that the entry could not be ended.
    m_dialogs->setBeforeOpen([this] { return m_editor->values().endEntry(); });
    m_wiring = new EditorWindowWiring(*m_editor, this);
    m_calculationBusy = new CalculationBusy(*m_editor, m_statusBar, this);
    m_typingFade = new TypingFade(m_editor->state(), this);
    m_typingFade->attach(m_formatBar);
    m_typingFade->attach(m_statusBar);
    // The registrations fill the host created above with the dialogs it can show. They need both
    // the host and the editor, and the format bar later asks the host which of them exist.
    EditorDialogs::registerAll(*m_dialogs, *m_editor);
    DataToolDialogs::registerAll(*m_dialogs, *m_editor);
    MacroEditorDialog::registerWith(*m_dialogs, *m_editor);
    WhatIfDialogs::registerAll(*m_dialogs, *m_editor);
    ProtectionDialogs::registerAll(*m_dialogs, *m_editor);
    connect(&m_editor->state(), &EditorState::protectionRefused, this, &DocumentWindow::showRefusal);
    // Ctrl+H; "Find…" is the menu bar's.
    m_findBar->addReplaceActionTo(this);
    connect(m_findBar, &FindBar::keyboardReleased, this, [this] { m_gridHost->view()->setFocus(); });
    connect(m_formulaBar, &FormulaBar::keyboardReleased, this, [this] { m_gridHost->view()->setFocus(); });
    // After a jump the target may lie outside the visible part, so the grid scrolls before it
    // takes the keyboard. Without a selected cell there is nothing to scroll to and the grid just
    // gets the focus.
    connect(m_formulaBar, &FormulaBar::jumped, this, [this] {
        GridView* grid = m_gridHost->view();
        if (const OptionalAddress cell = m_editor->state().selection.selectedCell())
            grid->scrollToCell(cell->col, cell->row);
        grid->setFocus();
    });
    m_validation = new ValidationPrompts(*m_editor, m_gridHost->view(), this);
    DataBesidePrompt::install(m_editor->state(), this);
    // Undo and redo back to the state last saved: nothing is left unsaved.
    connect(m_undoStack, &QUndoStack::cleanChanged, this, [this](bool clean) {
        // Undo need not bring back the old generation number, so the current one is adopted as
        // saved. If the save was at 10, an edit gave 11 and undoing it gave 12, then 12 becomes
        // the saved generation and the window is unmodified again.
        if (clean)
            m_savedGeneration = m_binding->editGeneration();
        refreshTitle();
    });

    // This has to come before the next steps: followLockedItem() and setEditActions() find the
    // actions by object name among the window's children, and those children are created here.
    buildMenus();
    followLockedItem();
    m_formatBar->setEditActions(findChild<QAction*>(QStringLiteral("actionUndo")),
                                findChild<QAction*>(QStringLiteral("actionRedo")));
    // The bar asks the host at the time of need, and the connection below refreshes it when a
    // dialog is registered later, so its buttons follow what can really be opened.
    m_formatBar->setDialogAvailable([dialogs = m_dialogs](PresentedSheet sheet) { return dialogs->hasContent(sheet); });
    connect(m_dialogs, &DialogHost::contentRegistered, m_formatBar, &FormatBar::refresh);
    refreshTitle();

    // A command that refused says why, over the window.
    m_editor->state().dialogs.commandRefusal.onChange(this, [this] {
        // Clearing the text further down is itself a change and can bring control back here; the
        // empty text then ends it without a second box.
        const QString reason = m_editor->state().dialogs.commandRefusal();
        if (reason.isEmpty())
            return;
        // Waits for the next turn of the event loop, so that the state is not written, nor a box
        // opened, inside its own change notification. The reason is captured by value because the
        // state is emptied before the box is built.
        QTimer::singleShot(0, this, [this, reason] {
            {
                // The write happens within an action scope of the editor state, and the inner
                // braces end that scope before the message box is made.
                auto scope = m_editor->state().action();
                m_editor->state().dialogs.commandRefusal = QString();
            }
            auto* box = new QMessageBox(QMessageBox::Information, displayName(), reason, QMessageBox::Ok, this);
            box->setObjectName(QStringLiteral("commandRefusal"));
            WindowQuestion::open(box);
        });
    });

    // A fresh key per window keeps two windows from writing over one another's recovery copies,
    // even when both are untitled or share a name.
    m_recoveryKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_autoSave = new QTimer(this);
    connect(m_autoSave, &QTimer::timeout, this, &DocumentWindow::writeRecoveryCopy);
    // Preferences report a change by key. Reacting to the interval alone avoids restarting the
    // countdown whenever some unrelated setting changes.
    connect(&preferences(), &Preferences::changed, this, [this](const QString& key) {
        if (key == Preferences::autoSaveIntervalKey)
            followAutoSaveInterval();
    });
    followAutoSaveInterval();
}

// Takes the parts down by hand, in reverse order of dependence. Left to Qt, child objects would go
// in the base class destructor, after this class's own members had already been destroyed.
DocumentWindow::~DocumentWindow() {
    // A dialog still shown finishes its session with the editor while the editor is there.
    delete m_dialogs;
    // Cleared because later steps of the teardown can still run code of this window, which must
    // not find a pointer to a deleted object.
    m_dialogs = nullptr;
    // Undo steps hold the editor weakly; drop them before it goes.
    m_undoStack->clear();
    // It listens to the editor's calculators.
    delete m_calculationBusy;
    m_calculationBusy = nullptr;
    // The editor refers to the undo adapter and the clipboard, both owned by members that are
    // destroyed after this body. Deleting it here keeps those references valid for as long as it
    // lives.
    delete m_editor;
}

GridView* DocumentWindow::grid() const {
    return m_gridHost->view();
}

// Hands the menu bar callbacks instead of the window's methods, so it needs no knowledge of the
// controller. The undo stack and the dialog host are passed as they are and must exist by now.
void DocumentWindow::buildMenus() {
    EditorMenuBar::Shell shell;
    shell.newDocument = [this] { m_controller->newDocument(); };
    shell.open = [this] { m_controller->openWithDialog(this); };
    shell.save = [this] { save(); };
    shell.saveAs = [this] { saveAs(); };
    shell.close = [this] { requestClose(); };
    shell.preferences = [this] { m_controller->showPreferences(); };
    shell.quit = [this] { m_controller->quit(); };
    shell.undoStack = m_undoStack;
    shell.dialogs = m_dialogs;
    EditorMenuBar::build(*this, shell);
}

// An empty path marks a document without a file. The name serves the title, the message boxes and
// the recovery copy, so they agree on what the document is called.
QString DocumentWindow::displayName() const {
    return m_filePath.isEmpty() ? m_untitledName : QFileInfo(m_filePath).fileName();
}

void DocumentWindow::modify(const std::function<void(LumeraDocument&)>& change) {
    m_binding->modify(change);
}

// Qt replaces the "[*]" in the title with its modified mark when setWindowModified() is true, and
// hides it otherwise. Code that changes the path or the saved generation has to call this
// afterwards, or the title goes stale.
void DocumentWindow::refreshTitle() {
    setWindowTitle(displayName() + QStringLiteral("[*]"));
    setWindowFilePath(m_filePath);
    setWindowModified(isModified());
}

void DocumentWindow::showError(const QString& message) {
    auto* box = new QMessageBox(QMessageBox::Warning, displayName(), message, QMessageBox::Ok, this);
    WindowQuestion::open(box);
}

namespace {

// A separator preference other than "semicolon" or "tab" leaves the default of SaveOptions in
// place, so an unknown value does not stop a save.
SaveOptions saveOptions(const Preferences& preferences) {
    SaveOptions options;
    const QString separator = preferences.csvSeparator();
    if (separator == u"semicolon")
        options.csvSeparator = ';';
    else if (separator == u"tab")
        options.csvSeparator = '\t';
    return options;
}

// The type the preferences name for new saves.
std::optional<DocumentType> preferredType(const Preferences& preferences) {
    // The lookup works on file names, so the preferred extension is put behind a dummy one: "csv"
    // is looked up as "x.csv". An unknown or unwritable type gives no value, and saveAsProposing()
    // then falls back to XLSX.
    const std::optional<DocumentType> type =
        DocumentIO::typeForFileName(QStringLiteral("x.") + preferences.defaultFileFormat());
    return type && isWritable(*type) ? type : std::nullopt;
}

} // namespace

void DocumentWindow::showRefusal(const QString& message) {
    // A dialog says why in its own message line; one notice at a time.
    if (m_editor->state().dialogs.presentedSheet() || m_refusal)
        return;
    auto* box = new QMessageBox(QMessageBox::Information, displayName(), message, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("protectionNotice"));
    box->setInformativeText(tr("Unprotect the sheet with Data > Protect Sheet… to make this change."));
    // Remembered so that further refused edits, while this notice is up, stop at the check above
    // instead of stacking more boxes.
    m_refusal = box;
    WindowQuestion::open(box);
}

// Connects to the menu's opening instead of tracking the selection, so the lock state is worked
// out when the user is about to see it. It needs the built menus and does nothing when either
// object is not found.
void DocumentWindow::followLockedItem() {
    // Format > Locked shows whether the whole selection is locked.
    auto* locked = findChild<QAction*>(QStringLiteral("actionLocked"));
    auto* format = menuBar()->findChild<QMenu*>(QStringLiteral("formatMenu"));
    if (!locked || !format)
        return;
    locked->setCheckable(true);
    connect(format, &QMenu::aboutToShow, locked, [this, locked] {
        // Three outcomes: true shows a check mark, false shows none, and no value means there is
        // no answer for the selection, which leaves the item unchecked and disabled.
        const std::optional<bool> all = m_editor->protection().selectionLocked();
        locked->setChecked(all.value_or(false));
        // Enabled on a protected sheet too: choosing it says why nothing changes.
        locked->setEnabled(all.has_value());
    });
}

// Empty for any path other than the file that was read, since saving elsewhere does not touch that
// file. saveTo() empties the list once the file has been replaced.
QStringList DocumentWindow::notKeptOver(const QString& path) const {
    return DocumentIO::sameFile(path, m_notKeptFile) ? m_notKept : QStringList();
}

// Shows what reading the file turned up, in one text. The losses lead when there are some, with
// the notes behind them; otherwise the notes stand alone. m_notKept survives this call because
// saveChecked() still needs it to ask before the file is overwritten.
void DocumentWindow::noteWhatIsNotKept() {
    if (m_notKept.isEmpty() && m_openNotes.isEmpty())
        return;
    // Notes say what the workbook shows as the file has it; nothing of it is lost.
    const QString notes = m_openNotes.isEmpty() ? QString() : m_openNotes.join(QStringLiteral(". ")) + u'.';
    const QString text =
        m_notKept.isEmpty()
            ? tr("“%1”: %2").arg(QFileInfo(m_filePath).fileName(), notes)
            : tr("“%1” holds what Lumera does not read or cannot keep as it is: %2.")
                      .arg(QFileInfo(m_notKeptFile).fileName(), QLocale().createSeparatedList(m_notKept)) +
                  (notes.isEmpty() ? QString() : u' ' + notes);
    m_openNotes.clear();
    // A note asks nothing: it shows in the window, which keeps the keyboard
    // and the pointer, so what the user clicks and types first (the name
    // box, a cell) is not taken by a box's OK.
    m_openNote->showNote(text, m_notKept.isEmpty() ? QString()
                                                   : tr("Saving over the file would lose them as the file has "
                                                        "them; Lumera asks before it does."));
}

// Writes without asking, so callers must have settled the questions beforehand. A failure shows
// the error and returns false before the path, the type or the saved state is touched, so the
// window stays as modified as it was.
bool DocumentWindow::saveTo(const QString& path, DocumentType type) {
    const bool lossy = !DocumentIO::lostOnSave(document(), type).isEmpty();
    // The file reopens on the sheet shown now; the copy shares the sheets.
    LumeraDocument saved = document();
    // Set on the copy and not on the document, so that remembering the shown sheet does not count
    // as an edit.
    saved.activeSheet = m_editor->state().selection.activeSheetIndex();
    if (const std::optional<FileError> error = DocumentIO::saveFile(saved, path, type, saveOptions(preferences()))) {
        showError(error->userMessage());
        return false;
    }
    // The file read is replaced: what it held beyond the workbook is gone.
    if (DocumentIO::sameFile(path, m_notKeptFile)) {
        m_notKept.clear();
        m_notKeptFile.clear();
    }
    // The window now belongs to the written file, even after a save with losses. The stamp is
    // taken after the write; an earlier one would make the window's own save look like a change by
    // another program.
    m_filePath = path;
    m_fileType = type;
    m_diskStamp = DocumentIO::fileStamp(path);
    // The file holds less than the window: the changes are not safe yet.
    if (!lossy) {
        // A complete save moves both records together: the generation decides whether the window
        // is modified, and the clean mark lets undo find its way back to this state. With the work
        // in the file, the recovery copy is no longer needed.
        m_savedGeneration = m_binding->editGeneration();
        m_undoStack->setClean();
        dropRecoveryCopy();
    } else {
        // Marked even when nothing was edited since: closing still asks.
        m_savedGeneration = ~quint64(0);
        m_undoStack->resetClean(); // no undo comes back to what a file holds
    }
    refreshTitle();
    return true;
}

// Sets a generation that edits will not reach in practice. Resetting the clean mark is needed too:
// otherwise undoing to it would fire cleanChanged and quietly declare the document saved.
void DocumentWindow::markUnsaved() {
    m_savedGeneration = ~quint64(0);
    m_undoStack->resetClean();
    refreshTitle();
}

// Saves to the document's own file, or through Save As when there is none to write back to. `done`
// may be empty; it gets true after the file is written and false on failure or cancel, possibly
// long after this method has returned.
void DocumentWindow::save(Done done) {
    // What is being typed into a cell is part of what the user saves.
    if (!m_editor->values().endEntry()) {
        if (done)
            done(false);
        return;
    }
    // A document read from plain data has no type to write back as.
    if (m_filePath.isEmpty() || !m_fileType || !isWritable(*m_fileType)) {
        saveAs(std::move(done));
        return;
    }
    saveChecked(m_filePath, *m_fileType, std::move(done));
}

// The gate before saveTo(). The checks run in a fixed order: changed on disk, read-only, content
// the file would lose, content the type cannot hold. The first that applies takes over with its
// own dialog and carries `done` along. `changedAgreed` skips the first check alone, so a
// replacement the user agreed to still meets the others.
void DocumentWindow::saveChecked(const QString& path, DocumentType type, Done done, bool changedAgreed) {
    if (!changedAgreed && changedOnDisk(path)) {
        askBeforeReplacingChanged(path, type, std::move(done));
        return;
    }
    if (DocumentIO::isReadOnlyFile(path)) {
        refuseReadOnly(path, type, std::move(done));
        return;
    }
    QStringList lost = DocumentIO::lostOnSave(document(), type);
    // Agreement counts for one path and one type together. Agreeing to CSV for one file does not
    // silence the question for another file, nor for another format at the same path.
    const bool agreed = m_lossAcceptedType == type && m_lossAcceptedPath == path;
    if (agreed)
        lost.clear();
    // This comes before the plain loss question and takes `lost` with it, so that a save with both
    // kinds of loss asks once. An earlier agreement does not skip it.
    if (!notKeptOver(path).isEmpty()) {
        askBeforeSavingOver(path, type, lost, std::move(done));
        return;
    }
    if (lost.isEmpty()) {
        const bool ok = saveTo(path, type);
        if (done)
            done(ok);
        return;
    }
    const QString typeName = QString::fromLatin1(DocumentIO::info(type).extension).toUpper();
    const QString text =
        type == DocumentType::Csv
            ? tr("Saving as %1 leaves out what this workbook holds besides the first sheet’s values: %2.")
                  .arg(typeName, QLocale().createSeparatedList(lost))
            : tr("Saving as %1 leaves out what this workbook holds: %2.")
                  .arg(typeName, QLocale().createSeparatedList(lost));
    // The two pairs hold a button's label and its object name. The type at the end is what Save As
    // proposes when the user prefers the workbook that keeps everything.
    askSaveQuestion({text, tr("Keep the %1 format, or save an XLSX workbook that keeps everything?").arg(typeName),
                     {tr("Keep current format"), QStringLiteral("keepFormat")},
                     {tr("Save as XLSX"), QStringLiteral("saveAsXlsx")}, DocumentType::Xlsx},
                    path, type, true, std::move(done));
}

// Answers for the window's own file alone. Without a stamp there is nothing to compare, and
// another path was not read here, so both give false.
bool DocumentWindow::changedOnDisk(const QString& path) const {
    if (!m_diskStamp || !DocumentIO::sameFile(path, m_filePath))
        return false;
    // A file removed since is written anew without a question.
    const std::optional<DocumentIO::FileStamp> now = DocumentIO::fileStamp(path);
    return now && *now != *m_diskStamp;
}

// Another program changed or replaced the file since it was read or last
// saved here: saving over it would lose that program's work unseen, so the
// user replaces it, saves elsewhere, or cancels.
void DocumentWindow::askBeforeReplacingChanged(const QString& path, DocumentType type, Done done) {
    auto* box = new QMessageBox(QMessageBox::Warning, displayName(),
                                tr("“%1” was changed on disk by another program since it was opened or last "
                                   "saved here.")
                                    .arg(QFileInfo(path).fileName()),
                                QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("changedOnDiskQuestion"));
    box->setInformativeText(tr("Replace it with this workbook, losing the other program’s changes, or save this "
                               "workbook under another name?"));
    QPushButton* replace = box->addButton(tr("Replace"), QMessageBox::DestructiveRole);
    replace->setObjectName(QStringLiteral("replaceChanged"));
    QPushButton* other = box->addButton(tr("Save As…"), QMessageBox::AcceptRole);
    other->setObjectName(QStringLiteral("saveElsewhere"));
    box->addButton(QMessageBox::Cancel);
    // Enter picks the way that destroys nothing; replacing the other program's work takes a
    // deliberate click.
    box->setDefaultButton(other);
    QPointer<DocumentWindow> self(this);
    connect(box, &QMessageBox::finished, this, [self, box, replace, other, path, type, done](int) {
        if (!self)
            return;
        // Goes back through saveChecked() with the disk question marked as answered, so the
        // read-only and loss checks still run. The timer lets this box finish closing before
        // another dialog may open.
        if (box->clickedButton() == replace)
            QTimer::singleShot(0, self, [self, path, type, done] { self->saveChecked(path, type, done, true); });
        else if (box->clickedButton() == other)
            QTimer::singleShot(0, self, [self, type, done] { self->saveAsProposing(type, done); });
        else if (done)
            done(false);
    });
    WindowQuestion::open(box);
}

// A file whose permissions forbid writing is never replaced: the user saves
// elsewhere or not at all.
void DocumentWindow::refuseReadOnly(const QString& path, DocumentType type, Done done) {
    // Offers no way to go ahead with this path: the choice is Save As with the same type proposed,
    // or Cancel, which reports false to `done`.
    auto* box = new QMessageBox(QMessageBox::Warning, displayName(),
                                tr("“%1” is read-only: its permissions do not allow it to be replaced.")
                                    .arg(QFileInfo(path).fileName()),
                                QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("readOnlyRefusal"));
    box->setInformativeText(tr("Save the workbook under another name?"));
    QPushButton* other = box->addButton(tr("Save As…"), QMessageBox::AcceptRole);
    other->setObjectName(QStringLiteral("saveElsewhere"));
    box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(other);
    QPointer<DocumentWindow> self(this);
    connect(box, &QMessageBox::finished, this, [self, box, other, type, done](int) {
        if (!self)
            return;
        if (box->clickedButton() == other)
            QTimer::singleShot(0, self, [self, type, done] { self->saveAsProposing(type, done); });
        else if (done)
            done(false);
    });
    WindowQuestion::open(box);
}

// The file read holds what the workbook does not keep: saving over it loses
// that, so the user says whether to, or saves elsewhere.
void DocumentWindow::askBeforeSavingOver(const QString& path, DocumentType type, const QStringList& lost,
                                         Done done) {
    // One text covers both dangers: what the file holds beyond the workbook, and, when `lost` is
    // not empty, what the chosen type leaves out of the workbook itself.
    QString text = tr("“%1” holds what Lumera does not read or cannot keep as it is: %2. Saving over it loses them.")
                       .arg(QFileInfo(path).fileName(), QLocale().createSeparatedList(notKeptOver(path)));
    if (!lost.isEmpty())
        text += u' ' + tr("Saving as %1 also leaves out what this workbook holds: %2.")
                           .arg(QString::fromLatin1(DocumentIO::info(type).extension).toUpper(),
                                QLocale().createSeparatedList(lost));
    // The flag before `done` says whether the type loses something. When just the file's extra
    // content is at stake it is false, and no agreement about the type is recorded.
    askSaveQuestion({text,
                     tr("Save over the file anyway, or save the workbook under another name and keep the "
                        "file as it is?"),
                     {tr("Save Anyway"), QStringLiteral("saveAnyway")},
                     {tr("Save As…"), QStringLiteral("saveElsewhere")}, type},
                    path, type, !lost.isEmpty(), std::move(done));
}

// A save that loses something asks first: going on saves to `path` (a loss
// agreed once is not asked again for that path and type), the other way
// opens Save As, and Cancel saves nothing.
void DocumentWindow::askSaveQuestion(const SaveQuestion& question, const QString& path, DocumentType type,
                                     bool lossy, Done done) {
    // Both loss questions share this box, with labels and object names supplied by the caller. The
    // default button is the one that leads to Save As, so Enter does not accept a loss.
    auto* box = new QMessageBox(QMessageBox::Warning, displayName(), question.text, QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("lossQuestion"));
    box->setInformativeText(question.question);
    QPushButton* proceed = box->addButton(question.proceed.first, QMessageBox::AcceptRole);
    proceed->setObjectName(question.proceed.second);
    QPushButton* other = box->addButton(question.saveAs.first, QMessageBox::ActionRole);
    other->setObjectName(question.saveAs.second);
    box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(other);
    QPointer<DocumentWindow> self(this);
    const DocumentType proposed = question.saveAsType;
    connect(box, &QMessageBox::finished, this, [self, box, proceed, other, path, type, lossy, proposed, done](int) {
        if (!self)
            return;
        if (box->clickedButton() == proceed) {
            // Recorded before the write, so the agreement also holds for a retry if saving fails.
            if (lossy) {
                self->m_lossAcceptedPath = path;
                self->m_lossAcceptedType = type;
            }
            // Calls saveTo() directly, because the earlier checks in saveChecked() were passed on
            // the way here; going back through it could ask the same question again.
            const bool ok = self->saveTo(path, type);
            if (done)
                done(ok);
        } else if (box->clickedButton() == other) {
            QTimer::singleShot(0, self, [self, proposed, done] { self->saveAsProposing(proposed, done); });
        } else if (done) {
            done(false);
        }
    });
    WindowQuestion::open(box);
}

void DocumentWindow::saveAs(Done done) {
    if (!m_editor->values().endEntry()) {
        if (done)
            done(false);
        return;
    }
    // The window's own type when it can be written, else the preferred one.
    std::optional<DocumentType> proposed;
    // A type that can be read but not written leaves `proposed` empty, and the choice passes to
    // saveAsProposing().
    if (m_fileType && isWritable(*m_fileType))
        proposed = *m_fileType;
    saveAsProposing(proposed, std::move(done));
}

// Shows the file dialog and returns at once; the save happens in the callbacks below. `wanted` is
// the format to suggest, and the user may still choose another by filter or by extension.
void DocumentWindow::saveAsProposing(std::optional<DocumentType> wanted, Done done) {
    auto* dialog = new QFileDialog(this, tr("Save As"));
    dialog->setObjectName(QStringLiteral("saveDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setWindowModality(Qt::WindowModal);
    QStringList filters;
    for (const DocumentTypeInfo& t : DocumentIO::writableTypes())
        filters << QString::fromLatin1(t.filterLabel);
    dialog->setNameFilters(filters);
    // The first available answer wins: the caller's wish, then the preferred type if it can be
    // written, then XLSX.
    const DocumentType proposed =
        wanted.value_or(preferredType(preferences()).value_or(DocumentType::Xlsx));
    dialog->selectNameFilter(filterOf(proposed));
    // completeBaseName() cuts off the last suffix alone, so "sales.q1.csv" offered as XLSX becomes
    // "sales.q1.xlsx". An untitled document contributes its whole name.
    const QString base = m_filePath.isEmpty() ? m_untitledName : QFileInfo(m_filePath).completeBaseName();
    if (!m_filePath.isEmpty())
        dialog->setDirectory(QFileInfo(m_filePath).absolutePath());
    dialog->selectFile(base + u'.' + QLatin1String(DocumentIO::info(proposed).extension));

    // Shared by the two callbacks below, which outlive this call. It tells a dialog that was
    // dismissed from one that delivered a file, so `done` does not get false while a save is still
    // under way.
    auto finished = std::make_shared<bool>(false);
    QPointer<DocumentWindow> self(this);
    connect(dialog, &QFileDialog::fileSelected, this, [=](const QString& chosen) {
        *finished = true;
        // A known extension in the typed name decides; else the chosen filter
        // does and its extension is added.
        QString path = chosen;
        // With the CSV filter chosen, "budget.v2" has no known type in its name and becomes
        // "budget.v2.csv", while "budget.xlsx" is saved as XLSX whatever the filter says. If no
        // filter label matches, the proposed type stands.
        std::optional<DocumentType> type = DocumentIO::typeForFileName(path);
        if (!type || !isWritable(*type)) {
            type = proposed;
            for (const DocumentTypeInfo& t : DocumentIO::writableTypes())
                if (dialog->selectedNameFilter() == QLatin1String(t.filterLabel))
                    type = t.type;
            path += u'.' + QLatin1String(DocumentIO::info(*type).extension);
        }
        // The question about losses comes after the file dialog has gone.
        QTimer::singleShot(0, self, [self, path, type, done] {
            // The file dialog asked already before replacing a file.
            if (self)
                self->saveChecked(path, *type, done, true);
        });
    });
    WindowQuestion::returnKeyboardOnClose(dialog);
    // Covers Cancel and closing the dialog. After a choice the flag is set, and reporting the
    // result is left to saveChecked().
    connect(dialog, &QDialog::finished, this, [=](int) {
        if (!*finished && done)
            done(false);
    });
    dialog->open();
}

// Starting a running timer restarts its countdown, so a changed interval counts from now.
void DocumentWindow::followAutoSaveInterval() {
    const double seconds = preferences().autoSaveInterval();
    // Zero or less switches it off; at most once a second, at least once a day.
    if (!(seconds > 0)) {
        m_autoSave->stop();
        return;
    }
    // The limits also keep the milliseconds within an int: 0.2 seconds becomes 1000 ms, 90 becomes
    // 90000, and the longest interval is 86,400,000.
    m_autoSave->start(int(std::clamp(seconds, 1.0, 86400.0) * 1000));
}

// Runs at each tick of the auto-save timer. It works from the document as it stands and does not
// end a cell entry, so the user is not interrupted while typing.
void DocumentWindow::writeRecoveryCopy() {
    // The document can become unmodified without a save, for instance through undo. A copy from
    // before that would offer to recover work that no longer differs, so it is removed.
    if (!isModified()) {
        dropRecoveryCopy();
        return;
    }
    const quint64 generation = m_binding->editGeneration();
    if (!m_controller)
        return;
    RecoveryStore& store = m_controller->recovery();
    // The same generation means the same content, so writing again would be wasted work. The store
    // is asked as well, because a copy that has gone must be written anew even without an edit.
    if (generation == m_recoveredGeneration && store.holds(m_recoveryKey))
        return;
    RecoveryStore::Copy about;
    // The copy carries its origin with it, so that a restored document still knows its file, type
    // and display name. An untitled one has an empty path and is known by name.
    about.sourcePath = m_filePath;
    about.sourceType = m_fileType;
    about.name = displayName();
    // A copy that cannot be written now is tried again at the next interval.
    if (!store.write(m_recoveryKey, document(), about))
        m_recoveredGeneration = generation;
}

// A window made without a controller still gets preferences, so the auto-save and save code can
// use the result without a null check.
Preferences& DocumentWindow::preferences() const {
    return m_controller ? m_controller->preferences() : Preferences::shared();
}

// The recorded generation is reset together with the copy, so it does not go on describing a copy
// that was removed.
void DocumentWindow::dropRecoveryCopy() {
    if (m_controller)
        m_controller->recovery().remove(m_recoveryKey);
    m_recoveredGeneration = 0;
}

// The asking way to close. An unmodified document closes at once; otherwise the outcome depends on
// the box, and `done` gets true when the window has closed or false when the user or a failed save
// keeps it open.
void DocumentWindow::requestClose(Done done) {
    // The question does not block the program, so a second close request can arrive while it is
    // up; this keeps a second box from opening.
    if (m_asking)
        return;
    // The entry being typed counts as a change to keep or discard.
    if (!m_editor->values().endEntry()) {
        if (done)
            done(false);
        return;
    }
    if (!isModified()) {
        // Must be set before close(): closeEvent() reads it and would otherwise test the document
        // again.
        m_closeConfirmed = true;
        close();
        if (done)
            done(true);
        return;
    }
    m_asking = true;
    auto* box =
        new QMessageBox(QMessageBox::Warning, displayName(),
                        tr("Do you want to save the changes made to the document “%1”?").arg(displayName()),
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box->setObjectName(QStringLiteral("closeQuestion"));
    box->setInformativeText(tr("Your changes will be lost if you don’t save them."));
    box->setDefaultButton(QMessageBox::Save);
    QPointer<DocumentWindow> self(this);
    connect(box, &QMessageBox::finished, this, [self, box, done](int) {
        const QMessageBox::StandardButton answer = box->standardButton(box->clickedButton());
        // Reset before the answer is acted on, so that after Cancel or a failed save the next
        // attempt to close asks again.
        self->m_asking = false;
        const auto closeNow = [self, done] {
            self->m_closeConfirmed = true;
            self->close();
            if (done)
                done(true);
        };
        if (answer == QMessageBox::Discard) {
            closeNow();
        } else if (answer == QMessageBox::Save) {
            // Saving may lead through further dialogs, so closing waits for its result. After a
            // save with accepted losses the window is still marked modified, yet it closes,
            // because closeNow sets the confirmation that closeEvent() checks first.
            self->save([self, done, closeNow](bool saved) {
                if (saved)
                    closeNow();
                else if (done)
                    done(false);
            });
        } else if (done) {
            done(false);
        }
    });
    WindowQuestion::open(box);
}

// Every way of closing ends here. The first pass may refuse and hand over to requestClose(); once
// the user has decided, that calls close() again and the second pass is accepted.
void DocumentWindow::closeEvent(QCloseEvent* event) {
    // Text still being typed is not in the document yet, so isModified() alone would miss it and
    // the entry would vanish with the window.
    const bool typing = m_editor->state().editing.editingCell().has_value();
    if (m_closeConfirmed || (!isModified() && !typing)) {
        event->accept();
        // Saved or discarded: nothing is left to recover.
        m_autoSave->stop();
        dropRecoveryCopy();
        emit closed();
        return;
    }
    event->ignore();
    requestClose();
}
