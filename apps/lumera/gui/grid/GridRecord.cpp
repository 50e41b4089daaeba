/*
 * Compares two records field by field at two levels: the inputs of the layout, and everything
 * drawn, which includes the first. A field added to the record must join one of the two lists, or
 * a change in it alone goes unnoticed.
 */
#include "grid/GridRecord.h"

bool GridRecord::geometryInputsDiffer(const GridRecord& a, const GridRecord& b) {
    // shownRows is compared as a pointer: two separate objects holding the same rows count as a
    // difference, so an unchanged set should keep its object. Sizes and zoom are compared exactly,
    // with no tolerance.
    return a.activeSheetIndex != b.activeSheetIndex || a.zoomLevel != b.zoomLevel ||
           a.defaultColumnWidth != b.defaultColumnWidth || a.baseCellHeight != b.baseCellHeight ||
           a.defaultRowHeight != b.defaultRowHeight ||
           a.baseRowHeaderWidth != b.baseRowHeaderWidth || a.columnWidths != b.columnWidths ||
           a.rowHeights != b.rowHeights || a.hiddenColumns != b.hiddenColumns || a.hiddenRows != b.hiddenRows ||
           a.shownRows != b.shownRows || a.autoFilterEnabled != b.autoFilterEnabled || a.autoFilterRange != b.autoFilterRange ||
           a.autoFilterShownRows != b.autoFilterShownRows ||
           a.showHeaders != b.showHeaders ||
           !RowFilter::choicesEqual(a.autoFilterValues, b.autoFilterValues);
}

bool GridRecord::drawnStateDiffers(const GridRecord& a, const GridRecord& b) {
    // Frozen counts and documentRevision differ here but not in the geometry test. Left out of
    // both are formulaBarText, cellComments, pointedTail and marchingAntsPhase, so a dash step
    // alone returns false. notCalculated is compared by pointer, like shownRows.
    return geometryInputsDiffer(a, b) || a.documentRevision != b.documentRevision ||
           a.selectedCell != b.selectedCell || a.selectionEnd != b.selectionEnd || a.rangeAnchor != b.rangeAnchor ||
           a.editingCell != b.editingCell || a.editingOnOtherSheet != b.editingOnOtherSheet || a.gridLineColorHex != b.gridLineColorHex ||
           a.showGridLines != b.showGridLines || a.defaultFontSize != b.defaultFontSize ||
           a.defaultFontName != b.defaultFontName ||
           a.showFormulasMode != b.showFormulasMode || a.formulaMode != b.formulaMode ||
           a.pointingRangeStart != b.pointingRangeStart || a.pointingRangeEnd != b.pointingRangeEnd ||
           a.showFunctionArgsDialog != b.showFunctionArgsDialog ||
           a.functionArgHighlightStart != b.functionArgHighlightStart ||
           a.functionArgHighlightEnd != b.functionArgHighlightEnd || a.dataValidations != b.dataValidations ||
           a.frozenRows != b.frozenRows || a.frozenColumns != b.frozenColumns ||
           a.copiedRangeOrigin != b.copiedRangeOrigin || a.copiedRangeEnd != b.copiedRangeEnd ||
           a.notCalculated != b.notCalculated;
}
