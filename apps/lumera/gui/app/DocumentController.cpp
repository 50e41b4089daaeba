/*
 * Owns the application's document windows and carries them from start to quit. start() opens the
 * given files, a blank workbook or the Open dialog, then offers the recovery copies left behind,
 * one question at a time. New, opened and restored documents alike pass through addWindow(), which
 * puts them on the guarded list that windows(), the search for an open file and quitting read.
 * Dialogs are opened without blocking, so the work goes on in their signal handlers, often a turn
 * of the event loop later.
 */
#include "app/DocumentController.h"

#include "io/DocumentIO.h"
#include "app/DocumentWindow.h"
#include "editor/Preferences.h"
#include "app/PreferencesWindow.h"
#include "dialogs/WindowQuestion.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUndoStack>

// Without preferences of its own the controller uses the shared ones; it does not delete either.
DocumentController::DocumentController(QObject* parent, Preferences* preferences, const QString& recoveryFolder)
    : QObject(parent), m_preferences(preferences ? preferences : &Preferences::shared()),
      m_recovery(std::make_unique<RecoveryStore>(recoveryFolder)) {}

DocumentController::~DocumentController() {
    // A window already gone reads as null here, and deleting null does nothing.
    for (const QPointer<DocumentWindow>& w : m_windows)
        delete w.data();
    delete m_preferencesWindow.data();
}

void DocumentController::start(const QStringList& files) {
    if (files.isEmpty()) {
        if (m_preferences->newWindowBehavior() == u"open") {
            // Cancelling the dialog leaves no window: a blank workbook comes
            // then, rather than the application ending unseen.
            m_startupDialogOpen = true;
            // While the dialog is the sole window, closing it would count as the last window
            // closing and end the application. The setting is put back once a window has had its
            // chance to open.
            const bool quitOnClose = QGuiApplication::quitOnLastWindowClosed();
            QGuiApplication::setQuitOnLastWindowClosed(false);
            QFileDialog* dialog = openWithDialog(nullptr);
            connect(dialog, &QDialog::finished, this, [this, quitOnClose] {
                m_startupDialogOpen = false;
                // The check waits for the next turn of the event loop, so that files chosen in the
                // dialog are opened before the windows are counted.
                QTimer::singleShot(0, this, [this, quitOnClose] {
                    if (windows().isEmpty())
                        newDocument();
                    QGuiApplication::setQuitOnLastWindowClosed(quitOnClose);
                });
            });
        } else {
            // Remembered so that restore() can close it again if the user has not touched it.
            m_startupBlank = newDocument();
        }
    }
    for (const QString& file : files)
        openFile(file);
    if (!files.isEmpty() && windows().isEmpty()) {
        // Nothing opened: the blank workbook comes at once, and the error
        // boxes sit over it rather than behind it.
        DocumentWindow* window = newDocument();
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(top);
            if (!box || box->objectName() != QLatin1String("openError"))
                continue;
            // A change of modality takes effect only when a window is hidden and shown again, so
            // the box is hidden first and opened again below.
            box->hide();
            // The flags are passed on because setParent() without them would turn the box into a
            // plain child widget inside the window.
            box->setParent(window, box->windowFlags());
            box->setWindowModality(Qt::WindowModal);
            box->open();
            box->raise();
            box->activateWindow();
        }
    }
    // A last look after the start has settled: with no visible window a blank workbook is made.
    // While the Open dialog is still up this does nothing, since the dialog's own handler makes
    // that check when it finishes.
    QTimer::singleShot(startupCheckMs, this, [this] {
        if (m_startupDialogOpen)
            return;
        for (DocumentWindow* w : windows())
            if (w->isVisible())
                return;
        newDocument();
    });
    // Comes after the windows, so that the question can sit over one of them if there is one.
    offerRecovery();
}

void DocumentController::offerRecovery() {
    // The list is read once; offerNextRecovery() then takes copies off its front until it is
    // empty.
    m_pendingRecovery = m_recovery->leftBehind();
    offerNextRecovery();
}

void DocumentController::offerNextRecovery() {
    if (m_pendingRecovery.isEmpty())
        return;
    const RecoveryStore::Copy copy = m_pendingRecovery.takeFirst();
    const QList<DocumentWindow*> open = windows();
    QWidget* parent = open.isEmpty() ? nullptr : open.last();
    auto* box = new QMessageBox(QMessageBox::Question, tr("Recover Unsaved Changes"),
                                tr("“%1” has changes that were not saved when Lumera last ended.").arg(copy.name),
                                QMessageBox::NoButton, parent);
    box->setObjectName(QStringLiteral("recoveryQuestion"));
    box->setInformativeText(tr("Restore them to keep working, or discard them for good."));
    QPushButton* restoreButton = box->addButton(tr("Restore"), QMessageBox::AcceptRole);
    QPushButton* discardButton = box->addButton(tr("Discard"), QMessageBox::DestructiveRole);
    box->setDefaultButton(restoreButton);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // The next question is started from here, whatever the answer, and a turn later so that this
    // box has closed first. With three copies left behind the user sees three boxes in a row,
    // never two together.
    connect(box, &QMessageBox::finished, this, [this, box, copy, restoreButton, discardButton](int) {
        if (box->clickedButton() == restoreButton)
            restore(copy);
        else if (box->clickedButton() == discardButton)
            RecoveryStore::discard(copy);
        // Closed any other way: the copy stays for the next start.
        QTimer::singleShot(0, this, [this] { offerNextRecovery(); });
    });
    box->open();
    box->raise();
}

// Opens a recovery copy as an unsaved document. A copy that cannot be read is reported and left
// where it is, as the function returns before discarding it.
DocumentWindow* DocumentController::restore(const RecoveryStore::Copy& copy) {
    Result<LumeraDocument> document = DocumentIO::openFile(copy.path);
    if (!document) {
        auto* box = new QMessageBox(QMessageBox::Warning, copy.name, document.error().userMessage(),
                                    QMessageBox::Ok, QApplication::activeWindow());
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return nullptr;
    }
    // An untitled number is used up only for work that never had a file.
    const QString untitled = copy.sourcePath.isEmpty() ? nextUntitledName() : QString();
    // The content comes from the copy, but the window is given the path of the source file, so it
    // stands for that file and not for the copy.
    auto* window = new DocumentWindow(this, document.take(), copy.sourcePath,
                                      copy.sourcePath.isEmpty() ? std::nullopt : copy.sourceType, untitled);
    // What was restored is not in the source file yet, so the window must count as changed.
    window->markUnsaved();
    addWindow(window);
    // The blank workbook of the start, still untouched, gives way to the restored work.
    if (m_startupBlank && !m_startupBlank->isModified() && m_startupBlank->undoStack()->count() == 0)
        m_startupBlank->close();
    // The window keeps its own copy from now on.
    window->writeRecoveryCopy();
    // The old copy goes last, after the window has been told to write its own; the other order
    // would leave a moment with no copy on disk.
    RecoveryStore::discard(copy);
    return window;
}

// Gives the windows that still exist, in the order they were added. The result is a list of its
// own, so a caller may close windows while going through it.
QList<DocumentWindow*> DocumentController::windows() const {
    QList<DocumentWindow*> list;
    for (const QPointer<DocumentWindow>& w : m_windows)
        if (w)
            list << w.data();
    return list;
}

DocumentWindow* DocumentController::windowFor(const QString& path) const {
    for (DocumentWindow* w : windows())
        if (DocumentIO::sameFile(w->filePath(), path))
            return w;
    return nullptr;
}

// The first name has no number and the second is "Untitled 2". The count does not go down when a
// window closes, so a name is not given out again.
QString DocumentController::nextUntitledName() {
    ++m_untitledCount;
    return m_untitledCount == 1 ? tr("Untitled") : tr("Untitled %1").arg(m_untitledCount);
}

DocumentWindow* DocumentController::addWindow(DocumentWindow* window) {
    // Drops entries whose window was deleted without leaving the list through closed().
    m_windows.removeAll(nullptr);
    m_windows << window;
    connect(window, &DocumentWindow::closed, this, [this, window] { m_windows.removeAll(window); });
    window->show();
    window->raise();
    window->activateWindow();
    // Sent last, when the window is on the list and shown, so a listener can already find it
    // there.
    emit windowOpened(window);
    return window;
}

DocumentWindow* DocumentController::newDocument() {
    LumeraDocument blank;
    const double size = m_preferences->defaultFontSize();
    // A size no font can take is no setting: the workbook keeps the usual one.
    if (size >= 1 && size <= 409)
        blank.defaultFontSize = size;
    return addWindow(new DocumentWindow(this, std::move(blank), {}, std::nullopt, nextUntitledName()));
}

// Returns the window that already shows the file, a new one, or null after an error box has been
// put up. The box does not block, so several files that fail in a row each leave one open.
DocumentWindow* DocumentController::openFile(const QString& path, QWidget* messageParent) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // A second window on the same file could save over the first one's work:
    // the open window comes forward instead.
    if (DocumentWindow* open = windowFor(absolute)) {
        // Brings the window back if it was minimized, which raise() alone does not do.
        open->showNormal();
        open->raise();
        open->activateWindow();
        return open;
    }
    Result<LumeraDocument> document = DocumentIO::openFile(absolute);
    if (!document) {
        // Never over the Open dialog, which goes away with whatever it holds.
        QWidget* parent = messageParent ? messageParent : QApplication::activeWindow();
        if (qobject_cast<QFileDialog*>(parent))
            parent = parent->parentWidget();
        auto* box = new QMessageBox(QMessageBox::Warning, QFileInfo(path).fileName(),
                                    document.error().userMessage(), QMessageBox::Ok, parent);
        box->setObjectName(QStringLiteral("openError"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        // Without a parent there is no window to be modal to, so the box blocks the whole
        // application instead.
        box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
        box->open();
        return nullptr;
    }
    // A file whose name is none of the known types (a workbook named .xlsm,
    // text named .txt) is read by what it holds but has no type to be saved
    // back as: a save asks where.
    DocumentWindow* window = addWindow(
        new DocumentWindow(this, document.take(), absolute, DocumentIO::typeForFileName(absolute), QString()));
    window->noteWhatIsNotKept();
    return window;
}

QFileDialog* DocumentController::openWithDialog(QWidget* parent) {
    auto* dialog = new QFileDialog(parent, tr("Open"));
    dialog->setObjectName(QStringLiteral("openDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // At least one readable type is needed, because last() below has to find an entry.
    QStringList filters;
    for (const DocumentTypeInfo& t : DocumentIO::readableTypes())
        filters << QString::fromLatin1(t.filterLabel);
    dialog->setNameFilters(filters);
    // Any file may be chosen: it is read by what it holds, or refused saying why.
    dialog->selectNameFilter(filters.last());
    // The parent may be closed while the dialog is open; the guarded pointer then becomes null,
    // and openFile() falls back to the active window for its messages.
    connect(dialog, &QFileDialog::filesSelected, this, [this, owner = QPointer<QWidget>(parent)](const QStringList& paths) {
        for (const QString& path : paths)
            openFile(path, owner);
    });
    // Returns at once with the dialog showing. It deletes itself on closing, so a caller should
    // connect to it and not keep the bare pointer.
    dialog->open();
    return dialog;
}

void DocumentController::showPreferences() {
    if (!m_preferencesWindow) {
        m_preferencesWindow = new PreferencesWindow(*m_preferences);
        connect(m_preferencesWindow, &PreferencesWindow::closed, this, [this] {
            WindowQuestion::giveBackKeyboard(m_preferencesOpener.data(), m_preferencesHolder);
        });
    }
    // Noted before the window is shown, since afterwards the preferences are the active window
    // themselves. If they are active already, the earlier opener is kept, and closing gives the
    // keyboard back to it.
    if (QWidget* opener = QApplication::activeWindow(); opener && opener != m_preferencesWindow) {
        m_preferencesOpener = opener;
        m_preferencesHolder = WindowQuestion::keyboardHolder(opener);
    }
    m_preferencesWindow->show();
    m_preferencesWindow->raise();
    m_preferencesWindow->activateWindow();
}

void DocumentController::quit() {
    closeNextForQuit();
}

// Closes the first window and comes back for the next until none is left, and only then quits. A
// window that refuses ends the chain: with three open and the second refusing, the first is gone
// and two stay.
void DocumentController::closeNextForQuit() {
    const QList<DocumentWindow*> open = windows();
    if (open.isEmpty()) {
        if (m_preferencesWindow)
            m_preferencesWindow->close();
        QCoreApplication::quit();
        return;
    }
    // The answer may come after the controller has been deleted, so the callback holds a guarded
    // pointer and not `this`.
    QPointer<DocumentController> self(this);
    open.first()->requestClose([self](bool closed) {
        // The next step waits a turn, so that the closed window can finish its own handling before
        // another one is asked.
        if (closed && self)
            QTimer::singleShot(0, self, [self] { self->closeNextForQuit(); });
    });
}
