/*
 * Names the dialogs a window can show and maps each to a text id through one constant table. The
 * editor state holds the current dialog as an optional that is emptied to close it, so no case
 * here stands for "none".
 */
#pragma once

#include "model/RawValueEnum.h"

#include <QString>

// The one dialog a window shows over its editor. Each case's id is its name.
enum class PresentedSheet {
    ColumnWidth,
    RowHeight,
    PasteSpecial,
    Sort,
    CommentEditor,
    ConditionalFormat,
    ChartInsert,
    ChartEdit,
    ExportPDF,
    RemoveDuplicates,
    TextToColumns,
    GoalSeek,
    ProtectSheet,
    Sparkline,
    CustomNumberFormat,
    Subtotals,
    WorkbookProtect,
    DataConsolidation,
    PivotTable,
    NameManager,
    DataValidation,
    ScenarioManager,
    Solver,
    MacroEditor,
};

// Each case needs its entry here, and the 24 has to grow together with the enum and the list. An
// id is the case name with the first letter in lower case and the rest unchanged, so ExportPDF
// gives "exportPDF", not "exportPdf".
inline constexpr RawValueTable<PresentedSheet, 24> presentedSheetIds{{{
    {PresentedSheet::ColumnWidth, u"columnWidth"},
    {PresentedSheet::RowHeight, u"rowHeight"},
    {PresentedSheet::PasteSpecial, u"pasteSpecial"},
    {PresentedSheet::Sort, u"sort"},
    {PresentedSheet::CommentEditor, u"commentEditor"},
    {PresentedSheet::ConditionalFormat, u"conditionalFormat"},
    {PresentedSheet::ChartInsert, u"chartInsert"},
    {PresentedSheet::ChartEdit, u"chartEdit"},
    {PresentedSheet::ExportPDF, u"exportPDF"},
    {PresentedSheet::RemoveDuplicates, u"removeDuplicates"},
    {PresentedSheet::TextToColumns, u"textToColumns"},
    {PresentedSheet::GoalSeek, u"goalSeek"},
    {PresentedSheet::ProtectSheet, u"protectSheet"},
    {PresentedSheet::Sparkline, u"sparkline"},
    {PresentedSheet::CustomNumberFormat, u"customNumberFormat"},
    {PresentedSheet::Subtotals, u"subtotals"},
    {PresentedSheet::WorkbookProtect, u"workbookProtect"},
    {PresentedSheet::DataConsolidation, u"dataConsolidation"},
    {PresentedSheet::PivotTable, u"pivotTable"},
    {PresentedSheet::NameManager, u"nameManager"},
    {PresentedSheet::DataValidation, u"dataValidation"},
    {PresentedSheet::ScenarioManager, u"scenarioManager"},
    {PresentedSheet::Solver, u"solver"},
    {PresentedSheet::MacroEditor, u"macroEditor"},
}}};

// "columnWidth", "rowHeight", ...
inline QString presentedSheetId(PresentedSheet sheet) {
    // The id comes from the table alone, so a new case has to be entered there before it is passed
    // here.
    return presentedSheetIds.rawValue(sheet);
}
