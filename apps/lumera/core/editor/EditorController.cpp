#include "editor/EditorController.h"

#include "editor/DocumentBinding.h"

#include <algorithm>

EditorController::EditorController(DocumentBinding& binding, EditorUndo* undo, Preferences* preferences,
                                   const QLocale& locale, QObject* parent)
    : QObject(parent), m_state(new EditorState(preferences, this)), m_showingUndo(undo),
      m_context(std::make_shared<EditorContext>(*m_state, binding, undo ? &m_showingUndo : nullptr, locale)),
      m_access(*m_context),
      m_values(m_context), m_functions(m_context), m_fillHandle(m_context), m_navigation(m_context),
      m_writeBack(m_context),
      m_pointing(m_context), m_formats(m_context), m_find(m_context), m_fills(m_context), m_panes(m_context),
      m_sheetView(m_context), m_conditionalFormats(m_context), m_sheetTabs(m_context), m_clipboard(m_context),
      m_pasteSpecial(m_context), m_rowsAndColumns(m_context), m_sorting(m_context), m_comments(m_context), m_charts(m_context),
      m_sizeDialogs(m_context) {
    m_showingUndo.setContext(m_context);
    binding.attach(&m_state->batch());
    // The window opens on the sheet its file was saved on, else on the first shown.
    const QList<Sheet>& sheets = binding.document().sheets;
    const int saved = binding.document().activeSheet;
    int shown = saved;
    if (saved < 0 || saved >= sheets.size() || sheets[saved].isHidden) {
        const auto visible = std::find_if(sheets.begin(), sheets.end(), [](const Sheet& s) { return !s.isHidden; });
        shown = visible == sheets.end() ? 0 : int(visible - sheets.begin());
    }
    if (shown != m_state->selection.activeSheetIndex()) {
        auto action = m_state->action();
        m_state->selection.activeSheetIndex = shown;
    }
    // An edit belongs to the sheet shown when it began.
    m_state->editing.editingCell.onChange(this, [this] {
        EditingState& editing = m_state->editing;
        const bool edited = editing.editingCell().has_value();
        if (edited == !editing.editingSheetId().isNull())
            return;
        auto action = m_state->action();
        editing.editingSheetId = edited && m_access.hasActiveSheet() ? m_access.activeSheet().id : QUuid();
    });
    // The current cell is always one the user can see: whatever hides its row
    // or column (a filter, hiding, a height of 0, an edit or its undo) moves it.
    ViewState& view = m_state->view;
    const auto keepShown = [this] { m_navigation.keepCurrentCellShown(); };
    view.autoFilterEnabled.onChange(this, keepShown);
    view.autoFilterValues.onChange(this, keepShown);
    view.autoFilterRange.onChange(this, keepShown);
    view.hiddenRows.onChange(this, keepShown);
    view.hiddenColumns.onChange(this, keepShown);
    view.rowHeights.onChange(this, keepShown);
    view.columnWidths.onChange(this, keepShown);
    view.sheetRowHeight.onChange(this, keepShown);
    connect(&binding, &DocumentBinding::changed, this, keepShown);
}

EditorController::~EditorController() {
    m_context->binding.attach(nullptr);
}
