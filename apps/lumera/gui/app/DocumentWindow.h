#pragma once

#include "editor/DocumentBinding.h"
#include "io/DocumentIO.h"
#include "model/LumeraDocument.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <optional>

class DocumentController;
class EditorController;
class DialogHost;
class CalculationBusy;
class EditorWindowWiring;
class TypingFade;
class ValidationPrompts;
class EditorStatusBar;
class FindBar;
class FormatBar;
class FormulaBar;
class NoteBar;
class GridView;
class SheetTabStrip;
class EditorGridHost;
class FormulaAssistViews;
class Preferences;
class QTimer;
class QMessageBox;
class QUndoStack;
class UndoStackAdapter;
class SystemClipboard;

// The window of one workbook: it owns the document, its file name and type,
// its undo stack and the File and Edit menu commands that act on it. Its
// central area shows the formula bar, the active sheet's grid and the status bar.
//
// Saving and closing may ask the user first (a name, or whether to keep the
// changes); they finish later and report through `done`.
class DocumentWindow : public QMainWindow {
    Q_OBJECT
public:
    using Done = std::function<void(bool)>;

    DocumentWindow(DocumentController* controller, LumeraDocument document, const QString& filePath,
                   std::optional<DocumentType> fileType, const QString& untitledName);
    ~DocumentWindow() override;

    const LumeraDocument& document() const { return m_binding->document(); }
    // Edits the document in place; one change notification follows.
    void modify(const std::function<void(LumeraDocument&)>& change);
    DocumentBinding* binding() const { return m_binding; }
    // The editor core of this window, over its document and undo stack.
    EditorController* editor() const { return m_editor; }
    // The Insert Function browser, the arguments panel and the autocomplete list.
    FormulaAssistViews* formulaAssist() const { return m_formulaAssist; }
    FormatBar* formatBar() const { return m_formatBar; }
    // The find and replace bar under the format bar, shown while the editor's find bar flag is on.
    FindBar* findBar() const { return m_findBar; }
    FormulaBar* formulaBar() const { return m_formulaBar; }
    NoteBar* openNote() const { return m_openNote; }
    GridView* grid() const;
    EditorStatusBar* editorStatusBar() const { return m_statusBar; }
    // Shows a long recalculation working.
    CalculationBusy* calculationBusy() const { return m_calculationBusy; }
    SheetTabStrip* sheetTabs() const { return m_sheetTabs; }
    // Shows the editor's presented dialog; dialogs register their content here.
    DialogHost* dialogs() const { return m_dialogs; }
    // First-show wiring, sheet switches and the copy outline's timer.
    EditorWindowWiring* wiring() const { return m_wiring; }
    // Dims the format bar and the status bar while the user types.
    TypingFade* typingFade() const { return m_typingFade; }
    // The data validation questions and input messages.
    ValidationPrompts* validationPrompts() const { return m_validation; }

    QString filePath() const { return m_filePath; }
    std::optional<DocumentType> fileType() const { return m_fileType; }
    // The file name, or the untitled name of a document never saved.
    QString displayName() const;
    // Edited since it was opened or last saved; undo or redo back to the
    // state last saved in full counts as unedited.
    bool isModified() const { return m_binding->editGeneration() != m_savedGeneration; }
    QUndoStack* undoStack() const { return m_undoStack; }

    // Saves to the window's file, or asks for one. A file another program
    // changed or replaced since it was read or last saved here is not
    // written over without a word: "Replace", "Save As…" or Cancel. A save to a type that
    // cannot hold everything the workbook holds asks first, once per file:
    // "Keep current format" or "Save as XLSX". So does a save over the file
    // the workbook was read from while that file holds what the workbook
    // does not keep: "Save Anyway" or "Save As…".
    // The entry being typed into a cell is committed first; a refused one
    // stops the save (and the close) with the refusal shown.
    void save(Done done = {});
    void saveAs(Done done = {});
    // Writes the document to `path` as `type` without asking; a failure is
    // shown to the user. After a save that left something out the window
    // stays modified, so closing still asks.
    bool saveTo(const QString& path, DocumentType type);
    // Marks the document as holding changes no file has (a restored copy).
    void markUnsaved();
    // Tells the user what the file read holds that the workbook does not
    // keep (the document's notKept), when there is anything, in a note
    // ("openNote") that leaves the window the keyboard and the pointer.
    void noteWhatIsNotKept();
    // What a save to `path` would leave out of what that file holds: the
    // document's notKept when `path` is the file it was read from and no
    // save has replaced that file yet; else nothing.
    QStringList notKeptOver(const QString& path) const;
    // Writes the recovery copy of unsaved changes now (removes it when there
    // are none); the auto-save timer calls it at the preferences' interval.
    void writeRecoveryCopy();
    QString recoveryKey() const { return m_recoveryKey; }
    // Closes, first asking whether to save a modified document.
    void requestClose(Done done = {});

signals:
    void documentChanged();
    // The window accepted closing; it is deleted soon after.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    // `changedAgreed`: the user said to replace a file changed on disk.
    void saveChecked(const QString& path, DocumentType type, Done done, bool changedAgreed = false);
    // Whether the window's own file was changed on disk since it was read or last saved here.
    bool changedOnDisk(const QString& path) const;
    void askBeforeReplacingChanged(const QString& path, DocumentType type, Done done);
    void askBeforeSavingOver(const QString& path, DocumentType type, const QStringList& lost, Done done);
    void refuseReadOnly(const QString& path, DocumentType type, Done done);
    struct SaveQuestion {
        QString text;
        QString question;
        std::pair<QString, QString> proceed; // the button's text and object name
        std::pair<QString, QString> saveAs;
        DocumentType saveAsType; // proposed by the Save As the other button opens
    };
    void askSaveQuestion(const SaveQuestion& question, const QString& path, DocumentType type, bool lossy,
                         Done done);
    void saveAsProposing(std::optional<DocumentType> proposed, Done done);
    void followAutoSaveInterval();
    void dropRecoveryCopy();
    Preferences& preferences() const;
    void refreshTitle();
    void showError(const QString& message);
    // Why a command changed nothing on a protected sheet.
    void showRefusal(const QString& message);
    void followLockedItem();

    DocumentController* m_controller;
    DocumentBinding* m_binding;
    QString m_filePath;
    std::optional<DocumentType> m_fileType;
    QString m_untitledName;
    // The window's file as it stood when read or last saved here.
    std::optional<DocumentIO::FileStamp> m_diskStamp;
    quint64 m_savedGeneration = 0;
    QUndoStack* m_undoStack;
    std::unique_ptr<UndoStackAdapter> m_undoAdapter;
    std::unique_ptr<SystemClipboard> m_clipboard;
    EditorController* m_editor;
    EditorGridHost* m_gridHost = nullptr;
    FormulaAssistViews* m_formulaAssist = nullptr;
    FormatBar* m_formatBar = nullptr;
    FindBar* m_findBar = nullptr;
    FormulaBar* m_formulaBar = nullptr;
    NoteBar* m_openNote = nullptr;
    EditorStatusBar* m_statusBar = nullptr;
    SheetTabStrip* m_sheetTabs = nullptr;
    DialogHost* m_dialogs = nullptr;
    EditorWindowWiring* m_wiring = nullptr;
    CalculationBusy* m_calculationBusy = nullptr;
    TypingFade* m_typingFade = nullptr;
    ValidationPrompts* m_validation = nullptr;
    QTimer* m_autoSave = nullptr;
    QString m_recoveryKey;
    quint64 m_recoveredGeneration = 0;
    // What the file read holds that the workbook does not keep, while that
    // file is not yet saved over.
    QStringList m_notKept;
    QStringList m_openNotes; // what the open says of the file's formulas, until said
    QString m_notKeptFile;
    // The file and type the user agreed to save to with losses.
    QString m_lossAcceptedPath;
    std::optional<DocumentType> m_lossAcceptedType;
    QPointer<QMessageBox> m_refusal;
    bool m_closeConfirmed = false;
    bool m_asking = false;
};
