#pragma once

#include "dialogs/DialogFrame.h"
#include "model/Sheet.h"

#include <functional>

class EditorController;
class QCheckBox;
class QComboBox;
class QLabel;

// Prints the active sheet to a PDF file: paper (A4, US Letter, Legal),
// orientation, row and column headers, grid lines. Every opening starts from
// A4, portrait, headers and grid lines on, over a copy of the sheet taken
// when it opens. Export asks for a file first (proposing "<sheet name>.pdf"
// in the workbook's folder; a cancelled chooser writes nothing and closes),
// then prints the sheet with its progress shown page by page (a sheet refused
// for its size keeps the dialog open with "Could not export PDF: <reason>"
// and writes nothing), writes the file whole or not at all and closes; a
// failed write keeps the dialog open with "Could not save PDF: <reason>".
class ExportPdfDialog : public DialogFrame {
    Q_OBJECT
public:
    // Asks where to save, starting at the proposed path; an empty result is a cancel.
    using FileChooser = std::function<QString(QWidget* parent, const QString& proposedPath)>;

    ExportPdfDialog(EditorController& editor, QWidget* parent = nullptr);

    static QString proposedFileName(const QString& sheetName) { return sheetName + QStringLiteral(".pdf"); }
    void setFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }

    QComboBox* paperPicker() const { return m_paper; }
    QLabel* errorLabel() const { return m_error; }

private:
    void exportPdf();
    QString proposedPath() const;
    void showError(const QString& text);
    void growToFit();
    void finish();

    EditorController& m_editor;
    Sheet m_sheet;
    FileChooser m_chooser;
    QComboBox* m_paper = nullptr;
    QCheckBox* m_landscape = nullptr;
    QCheckBox* m_headers = nullptr;
    QCheckBox* m_gridLines = nullptr;
    QLabel* m_error = nullptr;
};
