#include "app/DocumentWindow.h"

#include "charts/ChartOverlay.h"
#include "dialogs/DialogHost.h"
#include "dialogs/EditorDialogs.h"
#include "dialogs/FindBar.h"
#include "tools/DataToolDialogs.h"
#include "tools/MacroEditorDialog.h"
#include "app/DocumentController.h"
#include "app/EditorActionsRegistry.h"
#include "app/EditorMenuBar.h"
#include "app/EditorWindowWiring.h"
#include "app/TypingFade.h"
#include "editor/EditorController.h"
#include "grid/EditorGridHost.h"
#include "app/EditorStatusBar.h"
#include "app/FormatBar.h"
#include "app/FormulaBar.h"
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

namespace {

QString filterOf(DocumentType type) {
    return QString::fromLatin1(DocumentIO::info(type).filterLabel);
}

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
    if (!document.defaultFontName || document.defaultFontName->isEmpty())
        document.defaultFontName = GridPainter::drawnFamily(CellFormat{});
    return document;
}

} // namespace

DocumentWindow::DocumentWindow(DocumentController* controller, LumeraDocument document,
                               const QString& filePath, std::optional<DocumentType> fileType,
                               const QString& untitledName)
    : m_controller(controller), m_binding(new DocumentBinding(namingTheDrawnFont(std::move(document)), this)), m_filePath(filePath),
      m_fileType(fileType), m_untitledName(untitledName), m_undoStack(new QUndoStack(this)),
      m_undoAdapter(std::make_unique<UndoStackAdapter>(m_undoStack)),
      m_clipboard(std::make_unique<SystemClipboard>()),
      m_editor(new EditorController(*m_binding, m_undoAdapter.get(), nullptr, QLocale(), this)) {
    m_editor->clipboard().setClipboard(m_clipboard.get());
    m_savedGeneration = m_binding->editGeneration();
    connect(m_binding, &DocumentBinding::changed, this, [this] {
        refreshTitle();
        emit documentChanged();
    });
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(900, 600);
    resize(1200, 800);

    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const auto divider = [content] {
        auto* line = new QFrame(content);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Plain);
        line->setFixedHeight(1);
        line->setForegroundRole(QPalette::Mid);
        return line;
    };
    m_formulaBar = new FormulaBar(m_editor, content);
    m_gridHost = new EditorGridHost(m_editor, content);
    m_statusBar = new EditorStatusBar(m_editor, content);
    m_formatBar = new FormatBar(m_editor, content);
    column->addWidget(m_formatBar);
    column->addWidget(divider());
    m_findBar = new FindBar(*m_editor, content);
    column->addWidget(m_findBar);
    column->addWidget(m_formulaBar);
    column->addWidget(divider());
    column->addWidget(m_gridHost->view(), 1);
    m_sheetTabs = new SheetTabStrip(m_editor, content);
    column->addWidget(m_sheetTabs);
    connect(m_sheetTabs, &SheetTabStrip::renameEnded, this, [this] { m_gridHost->view()->setFocus(); });
    column->addWidget(divider());
    column->addWidget(m_statusBar);
    setCentralWidget(content);
    // Menus reach this editor while the keyboard is anywhere in its content.
    EditorActionsRegistry::publish(content, &m_editor->state().editorActions);
    m_formulaAssist = new FormulaAssistViews(*m_editor, m_gridHost->view(), m_gridHost->view(), this);
    m_formulaAssist->setInsertFunctionButton(m_formulaBar->insertFunctionButton());
    new ChartOverlay(*m_editor, m_gridHost->view()); // owned by the grid
    m_gridHost->view()->setFocus();
    m_gridHost->view()->setContextMenuHook([this](QMenu& menu) { GridContextMenu::fill(menu, *m_editor); });
    m_dialogs = new DialogHost(m_editor->state(), this);
    m_wiring = new EditorWindowWiring(*m_editor, this);
    m_typingFade = new TypingFade(m_editor->state(), this);
    m_typingFade->attach(m_formatBar);
    m_typingFade->attach(m_statusBar);
    EditorDialogs::registerAll(*m_dialogs, *m_editor);
    DataToolDialogs::registerAll(*m_dialogs, *m_editor);
    MacroEditorDialog::registerWith(*m_dialogs, *m_editor);
    // Ctrl+H; "Find…" is the menu bar's.
    m_findBar->addReplaceActionTo(this);
    connect(m_findBar, &FindBar::keyboardReleased, this, [this] { m_gridHost->view()->setFocus(); });

    buildMenus();
    m_formatBar->setEditActions(findChild<QAction*>(QStringLiteral("actionUndo")),
                                findChild<QAction*>(QStringLiteral("actionRedo")));
    m_formatBar->setDialogAvailable([dialogs = m_dialogs](PresentedSheet sheet) { return dialogs->hasContent(sheet); });
    connect(m_dialogs, &DialogHost::contentRegistered, m_formatBar, &FormatBar::refresh);
    refreshTitle();
}

DocumentWindow::~DocumentWindow() {
    // Undo steps hold the editor weakly; drop them before it goes.
    m_undoStack->clear();
    delete m_editor;
}

GridView* DocumentWindow::grid() const {
    return m_gridHost->view();
}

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

QString DocumentWindow::displayName() const {
    return m_filePath.isEmpty() ? m_untitledName : QFileInfo(m_filePath).fileName();
}

void DocumentWindow::modify(const std::function<void(LumeraDocument&)>& change) {
    m_binding->modify(change);
}

void DocumentWindow::refreshTitle() {
    setWindowTitle(displayName() + QStringLiteral("[*]"));
    setWindowFilePath(m_filePath);
    setWindowModified(isModified());
}

void DocumentWindow::showError(const QString& message) {
    auto* box = new QMessageBox(QMessageBox::Warning, displayName(), message, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

bool DocumentWindow::saveTo(const QString& path, DocumentType type) {
    if (const std::optional<FileError> error = DocumentIO::saveFile(document(), path, type)) {
        showError(error->userMessage());
        return false;
    }
    m_filePath = path;
    m_fileType = type;
    m_savedGeneration = m_binding->editGeneration();
    refreshTitle();
    return true;
}

void DocumentWindow::save(Done done) {
    // A document read from plain data has no type to write back as.
    if (m_filePath.isEmpty() || !m_fileType || !isWritable(*m_fileType)) {
        saveAs(std::move(done));
        return;
    }
    const bool ok = saveTo(m_filePath, *m_fileType);
    if (done)
        done(ok);
}

void DocumentWindow::saveAs(Done done) {
    auto* dialog = new QFileDialog(this, tr("Save As"));
    dialog->setObjectName(QStringLiteral("saveDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setWindowModality(Qt::WindowModal);
    QStringList filters;
    for (const DocumentTypeInfo& t : DocumentIO::writableTypes())
        filters << QString::fromLatin1(t.filterLabel);
    dialog->setNameFilters(filters);
    // XLSX unless the document already is in another type it can be saved as.
    DocumentType proposed = DocumentType::Xlsx;
    if (m_fileType && isWritable(*m_fileType))
        proposed = *m_fileType;
    dialog->selectNameFilter(filterOf(proposed));
    const QString base = m_filePath.isEmpty() ? m_untitledName : QFileInfo(m_filePath).completeBaseName();
    if (!m_filePath.isEmpty())
        dialog->setDirectory(QFileInfo(m_filePath).absolutePath());
    dialog->selectFile(base + u'.' + QLatin1String(DocumentIO::info(proposed).extension));

    auto finished = std::make_shared<bool>(false);
    QPointer<DocumentWindow> self(this);
    connect(dialog, &QFileDialog::fileSelected, this, [=](const QString& chosen) {
        *finished = true;
        // A known extension in the typed name decides; else the chosen filter
        // does and its extension is added.
        QString path = chosen;
        std::optional<DocumentType> type = DocumentIO::typeForFileName(path);
        if (!type || !isWritable(*type)) {
            type = proposed;
            for (const DocumentTypeInfo& t : DocumentIO::writableTypes())
                if (dialog->selectedNameFilter() == QLatin1String(t.filterLabel))
                    type = t.type;
            path += u'.' + QLatin1String(DocumentIO::info(*type).extension);
        }
        const bool ok = self->saveTo(path, *type);
        if (done)
            done(ok);
    });
    connect(dialog, &QDialog::finished, this, [=](int) {
        if (!*finished && done)
            done(false);
    });
    dialog->open();
}

void DocumentWindow::requestClose(Done done) {
    if (m_asking)
        return;
    if (!isModified()) {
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
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    QPointer<DocumentWindow> self(this);
    connect(box, &QMessageBox::finished, this, [self, box, done](int) {
        const QMessageBox::StandardButton answer = box->standardButton(box->clickedButton());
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
    box->open();
}

void DocumentWindow::closeEvent(QCloseEvent* event) {
    if (m_closeConfirmed || !isModified()) {
        event->accept();
        emit closed();
        return;
    }
    event->ignore();
    requestClose();
}
