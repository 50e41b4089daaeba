#pragma once

#include "editor/CellAccess.h"
#include "tools/RowMoves.h"
#include "model/LumeraDocument.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

struct EditorContext;
struct SheetViewIndexes;

// The data tools over the editor's state and document: the name manager, the
// pivot table, data consolidation, remove duplicates, the custom number
// format, data validation, sparklines, subtotals and text to columns.
// Each opening resets or prefills its dialog's fields; each run that changes
// the workbook is one undo step, marks it edited and is refused as a whole,
// with the reason in the tool's message field, where the sheet's protection
// or the workbook's structure lock forbids it.
class DataToolCommands {
public:
    explicit DataToolCommands(const std::shared_ptr<EditorContext>& context);

    // Name manager: clears the form and prefills the reference from a range selection.
    void nameManagerOnAppear();
    // Fills the form with the record's name, reference and scope for editing it.
    void editNamedRange(const QUuid& id);
    // Leaves the editing of a record: the form is cleared for a new name.
    void stopEditingNamedRange();
    // Adds the form's name, or replaces the record being edited (its
    // formulas are left as they are: a formula naming the old name shows
    // #NAME?); true when it was saved (the form is cleared).
    bool saveNamedRange();
    void deleteNamedRange(const QUuid& id);

    // Pivot table: prefills the source range with the selection or the
    // block around the current cell, and proposes fields that make a
    // readable table of it (PivotTableBuilder::proposedFields).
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

    // Remove duplicates: the cells to work on taken from the selection (see
    // DataToolState), every column of them chosen, no message.
    void removeDuplicatesOnAppear();
    // True when the selection has data beside it: the dialog asks whether to
    // expand it to its block.
    bool removeDuplicatesAsksToExpand() const;
    // Expands to the block (true) or keeps the selection; every column of
    // the cells then worked on is chosen.
    void setRemoveDuplicatesExpanded(bool expand);
    // The cells worked on (empty: none).
    QRect removeDuplicatesArea() const;
    // The columns offered (sheet indexes), named by their header text or letters.
    QList<int> removeDuplicatesColumns() const;
    QString removeDuplicatesColumnName(int col) const;
    // Removes the later rows equal in the chosen columns, one undo step:
    // only the cells of the area change, the cells below moving up inside
    // it. Under a filter the hidden rows are neither compared nor removed;
    // they close up with the rows around them.
    void performRemoveDuplicates();

    // Custom number format: the code of the selected cell ("#,##0.00" for a
    // cell without one); the fields keep their values without a selection.
    void customFormatOnAppear();
    // The selected cell under the code being typed; "No cell selected" without one.
    QString customFormatPreview() const;
    // Stores the code in every selected cell; false when refused with a message.
    bool applyCustomFormat();

    // Data validation: the form opens on the rule in force at the block's
    // first cell; applying puts the form's rule over the selected block in
    // place of the rules there (cut out of them), or removes them for any
    // value; false when refused with a message.
    void dataValidationOnAppear();
    bool applyDataValidation();

    // Sparkline: prefills the data range from a range selection.
    void sparklineOnAppear();
    // Appends a sparkline at the selected cell; false when refused with a
    // message (a range that does not read is no refusal: nothing is added).
    bool insertSparkline();

    // Subtotals work on the selection or the block around the current cell
    // (DataBlock); the columns offered are its columns (sheet indexes), named
    // by its header text or letters. The summary rows span the block's
    // columns whatever was selected, so no line is split: a selection
    // narrower than its block, kept as it is, narrows only the columns offered.
    //
    // Asked before the dialog opens (DataBesideQuestion); false: it stays shut.
    bool subtotalsMayOpen();
    void subtotalsOnAppear();
    QList<int> subtotalColumns() const;
    QString subtotalColumnName(int col) const;
    // Sorts, summarises and groups the block's rows; false when refused.
    bool performSubtotals();

    // Text to columns: the preview of the anchor's column from its row.
    void textToColumnsOnAppear();
    void updateTextToColumnsPreview();
    // Splits the anchor's column over the selected rows; false when refused.
    bool performTextToColumns();

private:
    // Makes `change` to the sheet at `index` as one edit and one undo step
    // that puts the whole sheet back.
    void changeSheet(int index, const QString& actionName, const std::function<void(LumeraDocument&)>& change);
    // Makes `change` to the cells of the sheet at `index`, recalculates, and
    // records one undo step that puts its cells back.
    void changeSheetCells(int index, const QString& actionName, const std::function<void(LumeraDocument&)>& change);
    // Moves rows of a sheet through `change` (none: nothing moved), recalculates, and records one undo step that puts back the
    // sheets and names it changed.
    // `change` tells the move it made, so the editor's records of the sheet follow it.
    using RowsChange = std::function<std::optional<RowMoves::Result>(LumeraDocument&, RowMoves& made)>;
    // `viewChange` adjusts the editor's records of the sheet after the move.
    bool moveSheetRows(const QString& actionName, const RowsChange& change,
                       const std::function<void(SheetViewIndexes&)>& viewChange = {});
    // The pivot's fields proposed for the source range in its field.
    void proposePivotFields();
    // The cells offered, and the cells moved: their rows across the block's columns.
    std::optional<QRect> subtotalBlock() const;
    std::optional<QRect> subtotalRows() const;
    // "B2:D5" for a range selection, none for a single cell.
    std::optional<QString> selectionRangeText() const;
    // The selected block of the active sheet a validation rule is for; none without a selection.
    std::optional<QRect> validationCells() const;

    std::shared_ptr<EditorContext> m_context;
    CellAccess m_access;
};
