/*
 * Tells a dialog host how to open the data tools. Every registration pairs a sheet value with a
 * factory that creates the dialog under a given parent and a callback that runs the tool's
 * on-appear step on the editor. No dialog is built here; the host keeps the callbacks for later
 * use.
 */
#include "tools/DataToolDialogs.h"

#include "dialogs/DialogHost.h"
#include "editor/EditorController.h"
#include "tools/CustomNumberFormatDialog.h"
#include "tools/DataConsolidationDialog.h"
#include "tools/DataValidationDialog.h"
#include "tools/SparklineDialog.h"
#include "tools/SubtotalsDialog.h"
#include "tools/TextToColumnsDialog.h"
#include "tools/NameManagerDialog.h"
#include "tools/PivotTableDialog.h"
#include "tools/RemoveDuplicatesDialog.h"

namespace DataToolDialogs {

void registerAll(DialogHost& host, EditorController& editor) {
    // The lambdas below copy this pointer and can run long after this function has returned, so
    // the editor must outlive the host's use of them.
    EditorController* e = &editor;
    // The dialog and the preparation of its state are separate callbacks: the first only
    // constructs the widget, the second reaches the tool through the editor. A new tool needs
    // both, under a sheet value of its own.
    host.registerContent(PresentedSheet::NameManager,
                         {[e](QWidget* parent) { return new NameManagerDialog(*e, parent); },
                          [e] { e->dataTools().nameManagerOnAppear(); }});
    host.registerContent(PresentedSheet::PivotTable,
                         {[e](QWidget* parent) { return new PivotTableDialog(*e, parent); },
                          [e] { e->dataTools().pivotTableOnAppear(); }});
    host.registerContent(PresentedSheet::DataConsolidation,
                         {[e](QWidget* parent) { return new DataConsolidationDialog(*e, parent); },
                          [e] { e->dataTools().consolidationOnAppear(); }});
    host.registerContent(PresentedSheet::RemoveDuplicates,
                         {[e](QWidget* parent) { return new RemoveDuplicatesDialog(*e, parent); },
                          [e] { e->dataTools().removeDuplicatesOnAppear(); }});
    host.registerContent(PresentedSheet::CustomNumberFormat,
                         {[e](QWidget* parent) { return new CustomNumberFormatDialog(*e, parent); },
                          [e] { e->dataTools().customFormatOnAppear(); }});
    host.registerContent(PresentedSheet::DataValidation,
                         {[e](QWidget* parent) { return new DataValidationDialog(*e, parent); },
                          [e] { e->dataTools().dataValidationOnAppear(); }});
    host.registerContent(PresentedSheet::Sparkline,
                         {[e](QWidget* parent) { return new SparklineDialog(*e, parent); },
                          [e] { e->dataTools().sparklineOnAppear(); }});
    // Subtotals alone passes a third callback, which returns the answer of subtotalsMayOpen(); the
    // other registrations leave that member at its default.
    host.registerContent(PresentedSheet::Subtotals,
                         {[e](QWidget* parent) { return new SubtotalsDialog(*e, parent); },
                          [e] { e->dataTools().subtotalsOnAppear(); },
                          [e] { return e->dataTools().subtotalsMayOpen(); }});
    host.registerContent(PresentedSheet::TextToColumns,
                         {[e](QWidget* parent) { return new TextToColumnsDialog(*e, parent); },
                          [e] { e->dataTools().textToColumnsOnAppear(); }});
}

} // namespace DataToolDialogs
