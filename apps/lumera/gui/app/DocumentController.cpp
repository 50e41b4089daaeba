#include "app/DocumentController.h"

#include "io/DocumentIO.h"
#include "app/DocumentWindow.h"
#include "editor/Preferences.h"
#include "app/PreferencesWindow.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

DocumentController::DocumentController(QObject* parent) : QObject(parent) {}

DocumentController::~DocumentController() {
    for (const QPointer<DocumentWindow>& w : m_windows)
        delete w.data();
    delete m_preferences.data();
}

void DocumentController::start(const QStringList& files) {
    if (files.isEmpty())
        newDocument();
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
            box->hide();
            box->setParent(window, box->windowFlags());
            box->setWindowModality(Qt::WindowModal);
            box->open();
            box->raise();
            box->activateWindow();
        }
    }
    QTimer::singleShot(startupCheckMs, this, [this] {
        for (DocumentWindow* w : windows())
            if (w->isVisible())
                return;
        newDocument();
    });
}

QList<DocumentWindow*> DocumentController::windows() const {
    QList<DocumentWindow*> list;
    for (const QPointer<DocumentWindow>& w : m_windows)
        if (w)
            list << w.data();
    return list;
}

QString DocumentController::nextUntitledName() {
    ++m_untitledCount;
    return m_untitledCount == 1 ? tr("Untitled") : tr("Untitled %1").arg(m_untitledCount);
}

DocumentWindow* DocumentController::addWindow(DocumentWindow* window) {
    m_windows.removeAll(nullptr);
    m_windows << window;
    connect(window, &DocumentWindow::closed, this, [this, window] { m_windows.removeAll(window); });
    window->show();
    window->raise();
    window->activateWindow();
    emit windowOpened(window);
    return window;
}

DocumentWindow* DocumentController::newDocument() {
    return addWindow(new DocumentWindow(this, LumeraDocument(), {}, std::nullopt, nextUntitledName()));
}

DocumentWindow* DocumentController::openFile(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    Result<LumeraDocument> document = DocumentIO::openFile(absolute);
    if (!document) {
        QWidget* parent = QApplication::activeWindow();
        auto* box = new QMessageBox(QMessageBox::Warning, QFileInfo(path).fileName(),
                                    document.error().userMessage(), QMessageBox::Ok, parent);
        box->setObjectName(QStringLiteral("openError"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
        box->open();
        return nullptr;
    }
    // A file that is none of the known types opens as a new workbook, which
    // has no type to be saved back as.
    return addWindow(new DocumentWindow(this, document.take(), absolute,
                                        DocumentIO::typeForFileName(absolute), QString()));
}

void DocumentController::openWithDialog(QWidget* parent) {
    auto* dialog = new QFileDialog(parent, tr("Open"));
    dialog->setObjectName(QStringLiteral("openDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    QStringList filters;
    for (const DocumentTypeInfo& t : DocumentIO::readableTypes())
        filters << QString::fromLatin1(t.filterLabel);
    dialog->setNameFilters(filters);
    // Any file opens: what is none of the spreadsheet types is a new workbook.
    dialog->selectNameFilter(filters.last());
    connect(dialog, &QFileDialog::filesSelected, this, [this](const QStringList& paths) {
        for (const QString& path : paths)
            openFile(path);
    });
    dialog->open();
}

void DocumentController::showPreferences() {
    if (!m_preferences)
        m_preferences = new PreferencesWindow(Preferences::shared());
    m_preferences->show();
    m_preferences->raise();
    m_preferences->activateWindow();
}

void DocumentController::quit() {
    closeNextForQuit();
}

void DocumentController::closeNextForQuit() {
    const QList<DocumentWindow*> open = windows();
    if (open.isEmpty()) {
        if (m_preferences)
            m_preferences->close();
        QCoreApplication::quit();
        return;
    }
    QPointer<DocumentController> self(this);
    open.first()->requestClose([self](bool closed) {
        if (closed && self)
            QTimer::singleShot(0, self, [self] { self->closeNextForQuit(); });
    });
}
