/*
 * Turns the active sheet's stored sizes into pixels and publishes them to the view state with its
 * hidden rows and columns, comments and filter. The maps are built from the sheet first and
 * assigned to the view afterwards, while a state action is open. The row test asks the cell access
 * for the filter in force instead of reading those fields itself.
 */
#include "editor/SheetViewCommands.h"

#include "editor/DocumentBinding.h"
#include "editor/EditorContext.h"
#include "editor/EditorState.h"
#include "model/RowFilter.h"
#include "model/SheetGeometry.h"

SheetViewCommands::SheetViewCommands(const std::shared_ptr<EditorContext>& context)
    : m_context(context), m_access(*context) {}

void SheetViewCommands::loadSheetDimensions() {
    if (!m_access.hasActiveSheet())
        return;
    const Sheet& sheet = m_access.activeSheet();
    const double digit = SheetGeometry::pixelsPerCharacter(m_context->binding.document());
    QMap<int, double> widths;
    // A run covers its columns from first to last inclusive and becomes one entry per column: a
    // run from 2 to 4 gives the keys 2, 3 and 4.
    for (const auto& run : sheet.columnWidths)
        for (int c = run.first; c <= run.last; ++c)
            widths.insert(c, SheetGeometry::pixelsOfCharacters(run.value, digit));
    QMap<int, double> heights;
    for (auto it = sheet.rowHeights.cbegin(); it != sheet.rowHeights.cend(); ++it)
        heights.insert(it.key(), SheetGeometry::pixelsOfPoints(it.value()));
    QHash<CellAddress, QString> comments;
    for (auto it = sheet.cellComments.cbegin(); it != sheet.cellComments.cend(); ++it) {
        if (const auto key = Sheet::parseCommentKey(it.key()))
            comments.insert(CellAddress{key->first, key->second}, it.value());
    }
    const auto action = m_context->state.action();
    ViewState& view = m_context->state.view;
    view.columnWidths = widths;
    view.rowHeights = heights;
    // Without a stored default the view gets none, so a sheet that sets no default stays distinct
    // from one that does.
    view.sheetColumnWidth = sheet.defaultColumnWidth
                                ? std::optional(SheetGeometry::pixelsOfCharacters(
                                      SheetGeometry::defaultColumnCharacters(sheet, digit), digit))
                                : std::nullopt;
    view.sheetRowHeight = sheet.defaultRowHeight
                              ? std::optional(SheetGeometry::pixelsOfPoints(SheetGeometry::defaultRowPoints(sheet)))
                              : std::nullopt;
    view.hiddenColumns = sheet.hiddenColumns.toSet();
    view.hiddenRows = sheet.hiddenRows;
    view.cellComments = comments;
    if (const std::optional<AutoFilter>& filter = sheet.autoFilter) {
        view.autoFilterEnabled = true;
        view.autoFilterSheetId = sheet.id;
        view.autoFilterValues = filter->choices;
        view.autoFilterRange = filter->range;
        view.autoFilterShownRows = filter->shownRows;
    } else if (m_access.autoFilterOnActiveSheet()) {
        // The view holds one filter at a time: one that is on over another sheet is left alone
        // here, while a sheet with its own filter replaces it above.
        view.autoFilterEnabled = false;
        view.autoFilterSheetId = QUuid();
        view.autoFilterValues = RowFilter::Choices();
        view.autoFilterRange = std::nullopt;
        view.autoFilterShownRows = QSet<int>();
    }
}

bool SheetViewCommands::filteredRowVisible(int row) const {
    const std::optional<RowFilter::Active> filter = m_access.activeRowFilter();
    return !filter || !filter->hides(row);
}
