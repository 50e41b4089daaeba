/*
 * Fills a window's DialogHost with nine dialogs: a function that builds the widgets for each case
 * and, for some, a step that runs before. The host keeps these functions and calls them at every
 * opening: first the check that may refuse it, then the reset, then the build. Each dialog is
 * therefore made anew from the editor's state at that moment.
 */
#include "dialogs/EditorDialogs.h"

#include "dialogs/ChartEditDialog.h"
#include "dialogs/ChartInsertDialog.h"
#include "dialogs/CommentDialog.h"
#include "dialogs/ConditionalFormatDialog.h"
#include "dialogs/DialogHost.h"
#include "dialogs/ExportPdfDialog.h"
#include "editor/EditorController.h"
#include "dialogs/PasteSpecialDialog.h"
#include "dialogs/SizeDialog.h"
#include "dialogs/SortDialog.h"

namespace EditorDialogs {

void registerAll(DialogHost& host, EditorController& editor) {
    // The lambdas copy this pointer and stay in the host after registerAll() returns, so the
    // editor must live as long as the host can open dialogs.
    EditorController* e = &editor;
    // Every opening shows the selected cell's own comment.
    host.registerContent(PresentedSheet::CommentEditor,
                         {[e](QWidget* parent) { return new CommentDialog(*e, parent); },
                          [e] { e->comments().loadSelectedComment(); }});
    host.registerContent(PresentedSheet::ConditionalFormat,
                         {[e](QWidget* parent) { return new ConditionalFormatDialog(*e, parent); },
                          [e] { e->conditionalFormats().startFresh(); }});
    // No reset here, only the check: when it answers false the host builds nothing and clears the
    // presented case again.
    host.registerContent(PresentedSheet::Sort, {[e](QWidget* parent) { return new SortDialog(*e, parent); }, {},
                                                [e] { return e->sorting().multiSortMayOpen(); }});
    host.registerContent(PresentedSheet::ChartInsert,
                         {[e](QWidget* parent) { return new ChartInsertDialog(*e, parent); }, {}});
    // The chart the overlay asked to edit; without one the dialog shows nothing.
    host.registerContent(PresentedSheet::ChartEdit, {[e](QWidget* parent) -> QWidget* {
                             // Read when the dialog is built, not when it is registered, so each
                             // opening takes the chart set at that time. The plain QWidget is
                             // needed because the host puts the result of build into its layout
                             // without a null check.
                             const std::optional<QUuid> id = e->state().charts.editingChartId();
                             return id ? new ChartEditDialog(*e, *id, parent) : new QWidget(parent);
                         },
                                                     {}});
    host.registerContent(PresentedSheet::ExportPDF,
                         {[e](QWidget* parent) { return new ExportPdfDialog(*e, parent); }, {}});
    host.registerContent(PresentedSheet::PasteSpecial,
                         {[e](QWidget* parent) { return new PasteSpecialDialog(*e, parent); }, {}});
    host.registerContent(PresentedSheet::ColumnWidth, {[e](QWidget* parent) {
                             return new SizeDialog(*e, SizeDialogCommands::Axis::Column, parent);
                         },
                                                       {}});
    host.registerContent(PresentedSheet::RowHeight, {[e](QWidget* parent) {
                             return new SizeDialog(*e, SizeDialogCommands::Axis::Row, parent);
                         },
                                                     {}});
}

} // namespace EditorDialogs
