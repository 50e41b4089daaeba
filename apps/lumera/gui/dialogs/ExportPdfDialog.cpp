/*
 * Builds the PDF export form and runs the export behind its confirming button. The constructor
 * copies the active sheet, so page setup and printing work on that copy and not on later edits. A
 * click reads the controls, asks for a path, renders the whole PDF in memory and only then writes
 * it. Success and a cancelled chooser both end in finish(), which clears the presented case; a
 * failure goes to showError() and leaves the form open for another try.
 */
#include "dialogs/ExportPdfDialog.h"

#include "dialogs/ChartDialogSections.h"
#include "editor/EditorController.h"
#include "formatkit/AtomicFile.h"
#include "io/pdf/PdfPageSetup.h"
#include "model/ShownRows.h"
#include "pdf/PdfExport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The chooser used unless setFileChooser() replaces it. The default suffix completes a name typed
// without one, so "report" comes back as "report.pdf"; a cancel comes back as an empty string.
QString chooseFile(QWidget* parent, const QString& proposedPath) {
    const QFileInfo proposed(proposedPath);
    QFileDialog chooser(parent, ExportPdfDialog::tr("Export PDF"), proposed.absolutePath(),
                        ExportPdfDialog::tr("PDF documents (*.pdf)"));
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setFileMode(QFileDialog::AnyFile);
    chooser.setDefaultSuffix(QStringLiteral("pdf"));
    chooser.selectFile(proposed.fileName());
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return {};
    return chooser.selectedFiles().constFirst();
}

} // namespace

ExportPdfDialog::ExportPdfDialog(EditorController& editor, QWidget* parent)
    : DialogFrame(tr("Export PDF"), QString(), parent), m_editor(editor), m_chooser(chooseFile) {
    setObjectName(QStringLiteral("exportPdfDialog"));
    // Without an active sheet m_sheet stays a default Sheet. The rows hidden in the grid are added
    // to those the copy already hides.
    const CellAccess& access = editor.access();
    if (access.hasActiveSheet())
        m_sheet = access.activeSheet();
    // The page prints the rows the grid shows.
    for (const int r : access.shownRows()->hiddenRows())
        m_sheet.hiddenRows.insert(r);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(0, 12, 0, 12);
    body->setSpacing(8);

    body->addWidget(ChartDialogSections::header(tr("Page Setup"), this));
    auto* form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    m_paper = new QComboBox(this);
    m_paper->setObjectName(QStringLiteral("pdfPaperSize"));
    // The label is translated, the item data is not: exportPdf() passes the data to the page
    // setup, so the choice is the same in every language.
    m_paper->addItem(tr("A4"), QStringLiteral("A4"));
    m_paper->addItem(tr("US Letter"), QStringLiteral("Letter"));
    m_paper->addItem(tr("Legal"), QStringLiteral("Legal"));
    auto* paperLabel = new QLabel(tr("Paper Size"), this);
    paperLabel->setFont(dialogFont(12));
    paperLabel->setBuddy(m_paper);
    m_paper->setAccessibleName(paperLabel->text());
    form->addRow(paperLabel, m_paper);
    body->addLayout(form);
    m_landscape = ChartDialogSections::toggle("pdfLandscape", tr("Landscape"), false, this);
    body->addWidget(m_landscape);

    body->addSpacing(4);
    body->addWidget(ChartDialogSections::header(tr("Content"), this));
    m_headers = ChartDialogSections::toggle("pdfShowHeaders", tr("Show row/column headers"), true, this);
    body->addWidget(m_headers);
    m_gridLines = ChartDialogSections::toggle("pdfShowGridLines", tr("Show grid lines"), true, this);
    body->addWidget(m_gridLines);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("pdfExportError"));
    m_error->setFont(dialogFont(12));
    m_error->setWordWrap(true);
    QPalette palette = m_error->palette();
    palette.setColor(QPalette::WindowText, QColor(0xFF3B30));
    m_error->setPalette(palette);
    m_error->hide();
    body->addWidget(m_error);
    body->addStretch(1);
    addSection(body);

    QPushButton* exportButton = addConfirmButton(tr("Export"));
    connect(exportButton, &QPushButton::clicked, this, &ExportPdfDialog::exportPdf);
}

void ExportPdfDialog::exportPdf() {
    const PdfPageSetup setup = PdfPageSetup::forSheet(
        m_editor.document(), m_sheet, m_paper->currentData().toString(), m_landscape->isChecked(),
        m_headers->isChecked(), m_gridLines->isChecked(), m_editor.state().view.defaultColumnWidth());
    // The file is asked for at once; printing a long sheet then takes a
    // moment, shown page by page.
    const QString path = m_chooser(this, proposedPath());
    if (path.isEmpty()) {
        finish();
        return;
    }
    QString failure;
    // The empty button text leaves out the cancel button. The range 0 to 0 shows a busy bar until
    // the first progress report brings the page count.
    QProgressDialog progress(tr("Printing the sheet to PDF…"), QString(), 0, 0, this);
    progress.setObjectName(QStringLiteral("pdfExportProgress"));
    progress.setWindowTitle(tr("Export PDF"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    progress.setValue(0);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const std::optional<QByteArray> pdf = PdfExport::render(m_sheet, setup, &failure, [&](int done, int pages) {
        if (progress.maximum() != pages)
            progress.setMaximum(pages);
        // `done` counts finished pages, so the page in work is one more, capped at the last: with
        // 3 pages, 0 reads "page 1 of 3" and both 2 and 3 read "page 3 of 3".
        progress.setLabelText(tr("Printing page %L1 of %L2…").arg(std::min(done + 1, pages)).arg(pages));
        progress.setValue(done);
    });
    // Must match the setOverrideCursor() above on every path, as Qt stacks these cursors; done
    // before the result is looked at, it covers failure too.
    QGuiApplication::restoreOverrideCursor();
    progress.reset();
    if (!pdf) {
        showError(tr("Could not export PDF: %1").arg(failure));
        return;
    }
    // A value here is the reason for a failure; an empty optional means the file was written.
    if (const std::optional<QString> written = AtomicFile::write(path, *pdf)) {
        showError(tr("Could not save PDF: %1").arg(*written));
        return;
    }
    finish();
}

QString ExportPdfDialog::proposedPath() const {
    // The workbook's folder; the home folder for a workbook never saved.
    const QWidget* dialog = window();
    // The frame sits in the host's QDialog, whose parent belongs to the document window, and that
    // window carries the workbook's path. A frame shown without such a parent gets an empty path
    // and so the home folder.
    const QWidget* documentWindow =
        dialog && dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    const QString workbook = documentWindow ? documentWindow->windowFilePath() : QString();
    const QString folder = workbook.isEmpty() ? QDir::homePath() : QFileInfo(workbook).absolutePath();
    return QDir(folder).filePath(proposedFileName(m_sheet.name));
}

void ExportPdfDialog::showError(const QString& text) {
    m_error->setText(text);
    m_error->show();
    growToFit();
}

// The dialog grows to show the error line whole.
void ExportPdfDialog::growToFit() {
    QWidget* dialog = window();
    QLayout* layout = dialog->layout();
    if (dialog == this || !layout)
        return;
    // The error line has only just been shown, so the layout must be brought up to date before it
    // is measured. The line wraps, which makes the height depend on the dialog's present width.
    layout->activate();
    const int wanted = layout->hasHeightForWidth() ? layout->totalHeightForWidth(dialog->width())
                                                   : dialog->sizeHint().height();
    if (dialog->height() < wanted)
        dialog->resize(dialog->width(), wanted);
}

// Closes through the state, not the widget: DialogHost follows presentedSheet, hides the dialog
// and deletes it later, so exportPdf() can still return through this object.
void ExportPdfDialog::finish() {
    EditorState& state = m_editor.state();
    auto action = state.action();
    state.dialogs.presentedSheet = std::nullopt;
}
