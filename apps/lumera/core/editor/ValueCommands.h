#pragma once

#include "editor/CellAccess.h"
#include "editor/CellAddress.h"
#include "editor/CellWriter.h"
#include "editor/EntryValidation.h"

#include <QList>
#include <QRect>
#include <QString>
#include <memory>
#include <optional>

struct EditorContext;

// One text committed into one cell.
struct CellText {
    CellAddress at;
    QString text;
};

// The one road from typed text to cell content, the recalculation entry
// points and a cell's fill colour. Every command works on the active sheet,
// does nothing when the active sheet index is out of range, is refused as a
// whole when it would change a locked cell of a protected sheet, edits the
// document once and leaves one undo step when it changed something.
class ValueCommands {
public:
    explicit ValueCommands(const std::shared_ptr<EditorContext>& context);

    // Commits typed text: text starting with "=" becomes the formula (without
    // the "="), other text a value read by TypedText. An array formula of
    // several cells changes whole: a text for part of it is refused, save a
    // formula for its first cell alone, which the array takes over its range. Grows the sheet to reach
    // the cell, recalculates it and its dependents and counts one change.
    void setCellValue(const CellAddress& cell, const QString& text);
    // A typed or pasted entry: checked first against the validation rules of
    // its cells (EditorState::answerInvalidEntries decides about entries that
    // break them), then committed as setCellValues does. False when refused
    // (by a rule, or for writing part of an array): nothing changed then.
    bool enterValues(const QList<CellText>& texts, const QString& actionName = {});
    // The check of enterValues alone, for entries committed another way
    // (pasted cells): true when they may be written to the active sheet.
    bool acceptsEntries(const QList<CellText>& texts);
    // Ends the edit of `cell` with `typed` as an entry on the sheet the edit
    // began on, which shows again when pointing had shown another. A formula
    // is closed where it left calls or groups open and would then parse
    // ("=SUM(B:B" is "=SUM(B:B)"), and held to the cell's rule by the result
    // it gives. False when the entry was refused: the edit may stay open.
    bool commitEdit(const CellAddress& cell, const QString& typed);
    // Ends the edit without a change; the edit's sheet shows again.
    void cancelEdit();
    // Ends the entry being typed, if any, before a command that leaves its
    // cell or acts on cells (a jump, another sheet, Find, a dialog, a menu
    // command): it is committed into the edited cell as Return commits it,
    // through the validation check. True when no entry is open any more;
    // false when it was refused: it stays open and the command must not go on.
    bool endEntry();
    // Commits a value chosen from a list as typed, except that text starting
    // with "=" is stored as that text and never becomes a formula.
    void setCellChoice(const CellAddress& cell, const QString& text);
    // Commits many texts as one command and one undo step named `actionName`
    // (clearing, cut, paste, fill, replace all): one change counted per cell.
    void setCellValues(const QList<CellText>& texts, const QString& actionName = {});
    // Commits the empty text into every existing cell of the selection,
    // except in rows the auto filter hides.
    void clearContents();

    // Tells the window that a command was refused: it would change part of
    // the array formula at `range` (see ArrayRanges), and writes nothing.
    void refuseArrayPart(const QRect& range);

    // Recalculates the cell and its dependents on the active sheet.
    void recalculateCell(const CellAddress& cell);
    // Recalculates every formula of the active sheet. With `asEdit` false (the
    // first recalculation of a window) the document is not marked modified.
    void recalculateAllFormulas(bool asEdit = true);

private:
    // Makes the sheet of the edited cell the active one; false when it is gone.
    bool showEditedSheet();
    // The window's answer to `violations` (none: kept).
    bool keeps(const QList<EntryValidation::Violation>& violations);
    // Whether the result `text` (a formula) gives in `cell` keeps its rule;
    // the cell is left as it was.
    bool acceptsFormulaResult(const CellAddress& cell, const QString& text);
    // Commits `texts` with `passes` extra changes counted (a selection pass).
    // `formulas` false: "=" starts no formula. False when refused for
    // changing part of an array (see ArrayRanges).
    bool commit(const QList<CellText>& texts, const QString& actionName, int passes, bool formulas = true);

    // Makes the changes of the sheet at `index` (grown to `rows` x `cols`
    // first) as one edit and one undo step. With `sharedAfter` the changes
    // are positions alone: each cell takes that content, and its before side
    // what the cell held.
    void apply(int index, int rows, int cols, QList<CellChange> changes, const QString& actionName, int passes,
               const std::optional<Cell>& sharedAfter = std::nullopt);

    std::shared_ptr<EditorContext> m_context;
    CellAccess m_access;
};
