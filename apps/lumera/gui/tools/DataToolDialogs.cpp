#include "tools/DataToolDialogs.h"

#include "dialogs/DialogHost.h"
#include "editor/EditorController.h"
#include "tools/DataConsolidationDialog.h"
#include "tools/NameManagerDialog.h"
#include "tools/PivotTableDialog.h"
#include "tools/RemoveDuplicatesDialog.h"

namespace DataToolDialogs {

void registerAll(DialogHost& host, EditorController& editor) {
    EditorController* e = &editor;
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
}

} // namespace DataToolDialogs
