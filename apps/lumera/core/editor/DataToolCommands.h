#pragma once

#include "editor/CellAccess.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>
#include <utility>

struct EditorContext;

// The data tools of the Data menu over the editor's state and document: the
// name manager, the pivot table, data consolidation and remove duplicates.
// Each opening resets or prefills its dialog's fields; each run that changes
// the workbook is one undo step, marks it edited and is refused as a whole,
// with the reason in the tool's message field, where the sheet's protection
// or the workbook's structure lock forbids it.
class DataToolCommands {
public:
    explicit DataToolCommands(const std::shared_ptr<EditorContext>& context);

    // Name manager: clears the form and prefills the reference from a range selection.
    void nameManagerOnAppear();
    // Adds the form's name; true when it was added (the form is cleared).
    bool saveNamedRange();
    void deleteNamedRange(const QUuid& id);

    // Pivot table: prefills the source range from a range selection.
    void pivotTableOnAppear();
    // The column choices of the field pickers: (column, label) for each
    // column of the source block, labelled by its header text or letters.
    QList<std::pair<int, QString>> pivotColumnChoices() const;
    // Appends the pivot sheet and makes it active; false when nothing was made.
    bool createPivotTable();

    // Data consolidation: one empty range row and an empty destination.
    void consolidationOnAppear();
    // Runs the consolidation; false when it was refused with a message.
    bool performConsolidation();

    // Remove duplicates: every column chosen, no message.
    void removeDuplicatesOnAppear();
    // The columns offered: one per column of the used cells.
    int removeDuplicatesColumnCount() const;
    QString removeDuplicatesColumnName(int col) const;
    void performRemoveDuplicates();

private:
    // "B2:D5" for a range selection, none for a single cell.
    std::optional<QString> selectionRangeText() const;

    std::shared_ptr<EditorContext> m_context;
    CellAccess m_access;
};
