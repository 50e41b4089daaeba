#include "EditorController.h"

#include "DocumentBinding.h"

EditorController::EditorController(DocumentBinding& binding, EditorUndo* undo, Preferences* preferences,
                                   const QLocale& locale, QObject* parent)
    : QObject(parent), m_state(new EditorState(preferences, this)),
      m_context(std::make_shared<EditorContext>(*m_state, binding, undo, locale)), m_access(*m_context),
      m_values(m_context), m_functions(m_context), m_fillHandle(m_context), m_navigation(m_context),
      m_writeBack(m_context),
      m_pointing(m_context), m_formats(m_context), m_find(m_context), m_fills(m_context), m_panes(m_context),
      m_sheetView(m_context), m_conditionalFormats(m_context), m_sheetTabs(m_context), m_clipboard(m_context),
      m_pasteSpecial(m_context), m_rowsAndColumns(m_context), m_sorting(m_context), m_comments(m_context),
      m_sizeDialogs(m_context) {
    binding.attach(&m_state->batch());
    connectActions();
}

void EditorController::connectActions() {
    LumeraEditorActions& a = m_state->editorActions;
    FormatCommands* f = &m_formats;
    a.toggleBold = [f] { f->toggleBold(); };
    a.toggleItalic = [f] { f->toggleItalic(); };
    a.toggleUnderline = [f] { f->toggleUnderline(); };
    a.toggleStrikethrough = [f] { f->toggleStrikethrough(); };
    a.toggleWrapText = [f] { f->toggleWrapText(); };
    a.setAlignment = [f](CellAlignment alignment) { f->setAlignment(alignment); };
    a.setFillColorForSelection = [f](const std::optional<QString>& hex) { f->setFillColor(hex); };
    a.setTextColorForSelection = [f](const std::optional<QString>& hex) { f->setFontColor(hex); };
    a.setFontSize = [f](double points) { f->setFontSize(points); };
    a.setBordersStyle = [f](BorderStyle style) { f->setBorders(style); };
    a.mergeCells = [f] { f->toggleMergeCells(); };
    a.formatNumber = [f] { f->setNumberFormat(0, QStringLiteral("General")); };
    a.formatCurrency = [f] { f->setNumberFormat(44, QStringLiteral("$#,##0.00")); };
    a.formatPercentage = [f] { f->setNumberFormat(10, QStringLiteral("0.00%")); };
    a.setNumberFormatById = [f](int id, const QString& code) { f->setNumberFormat(id, code); };
    a.increaseDecimal = [f] { f->increaseDecimal(); };
    a.decreaseDecimal = [f] { f->decreaseDecimal(); };
    a.fillDown = [this] { m_fills.fillDown(); };
    a.fillRight = [this] { m_fills.fillRight(); };
    a.insertAutoSum = [this] { m_fills.insertAutoSum(); };
    a.toggleFreezePanes = [this] { m_panes.toggleFreezePanes(); };
    a.toggleAutoFilter = [this] { m_panes.toggleAutoFilter(); };
    a.copyCell = [this] { m_clipboard.copyCell(); };
    a.cutCell = [this] { m_clipboard.cutCell(); };
    a.pasteCell = [this] { m_clipboard.pasteCell(); };
    a.selectAll = [this] { m_navigation.selectAll(); };
    a.pasteSpecial = [this] { m_state->dialogs.presentedSheet = PresentedSheet::PasteSpecial; };
    a.insertRowAbove = [this] { m_rowsAndColumns.insertRowAbove(); };
    a.insertColumnLeft = [this] { m_rowsAndColumns.insertColumnLeft(); };
    a.deleteRow = [this] { m_rowsAndColumns.deleteSelectedRow(); };
    a.deleteColumn = [this] { m_rowsAndColumns.deleteSelectedColumn(); };
    a.sortAscending = [this] { m_sorting.sortColumn(true); };
    a.sortDescending = [this] { m_sorting.sortColumn(false); };
}

EditorController::~EditorController() {
    m_context->binding.attach(nullptr);
}
