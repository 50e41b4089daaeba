#pragma once

#include <QList>
#include <functional>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>

#include "editor/SheetListStep.h"

struct EditorContext;

// The sheet tab strip's operations on the workbook's sheet list: each takes
// the sheet by id, makes one change through the document binding (which marks
// the window modified) and pushes one undo step. The active sheet follows its
// id through every change. Refusals change nothing:
//   - names are never blank and unique ignoring case;
//   - the last visible sheet is neither hidden nor deleted;
//   - while the workbook is protected, nothing but tab colours changes;
//     adding a sheet and starting a rename then say why (the window shows
//     the editor's command refusal), the others are silent.
class SheetTabsController {
public:
    struct TabColor {
        QString title;
        QString hex;
    };
    // Red, Orange, Yellow, Green, Blue, Purple, Pink ("No Color" is none).
    static const QList<TabColor>& tabColors();

    explicit SheetTabsController(const std::shared_ptr<EditorContext>& context);

    // True while the workbook's structure may not change.
    bool structureLocked() const;

    // Shows the sheet. While a formula is typed the edit stays open, so the
    // other sheet's cells can be pointed at; so does a formula edited by hand
    // whose caret (`caret`, in the whole text) follows an operator, as a click
    // on the grid points there. Any other edit is committed first. False when
    // nothing changed (no such sheet, the entry refused).
    // Adding, duplicating, hiding, showing, deleting and renaming sheets end
    // the entry being typed first too, and do nothing when it is refused.
    bool selectSheet(const QUuid& id, std::optional<int> caret = std::nullopt);

    // Renaming: the field starts with the sheet's name; committing renames the
    // sheet to the field's text when that name is free, and ends the rename
    // either way; cancelling ends it with no change.
    void beginRenaming(const QUuid& id);
    bool commitRenaming();
    void cancelRenaming();
    // The sheet being renamed, none when no rename is under way.
    std::optional<QUuid> renamingSheet() const;
    // Renames the sheet and every formula and named range that names it.
    // Each change of the sheet list leaves every sheet computed.
    bool renameSheet(const QUuid& id, const QString& name);

    void setTabColor(const QUuid& id, const std::optional<QString>& hex);
    // Inserts "Name Copy" (cells and grid size only) after the sheet, active.
    std::optional<QUuid> duplicateSheet(const QUuid& id);
    bool hideSheet(const QUuid& id);
    bool unhideSheet(const QUuid& id);
    // Removes the sheet; formulas naming it show #REF! until undone.
    bool deleteSheet(const QUuid& id);
    // What on another sheet reads the sheet (cells, rules kept as files wrote
    // them included), directly or through a defined name of its cells: what its deletion would turn to #REF!.
    struct Reader {
        QString sheet;
        bool formulas = false;           // formulas in cells
        bool lists = false;              // list rules' sources
        bool validations = false;        // formulas of other validation rules
        bool conditionalFormats = false; // bounds of conditional formats
    };
    struct Readers {
        QList<Reader> sheets; // in sheet order
        QStringList names;    // the defined names they read it through
        bool isEmpty() const { return sheets.isEmpty(); }
    };
    Readers whatReads(const QUuid& id) const;
    // The names of the sheets in whatReads(id).
    QStringList readersOf(const QUuid& id) const;
    // Appends "Sheet N" (100 x 26), active.
    std::optional<QUuid> addNewSheet();

    // Moves the sheet to `index` of the sheet list (hidden sheets counted).
    bool moveSheet(const QUuid& id, int index);

    // Reordering by dragging: the sheet moves live to the place of each tab
    // the pointer enters; the whole drag is one undo step.
    bool beginDrag(const QUuid& id);
    // Moves the dragged sheet to the target's place; false when nothing moved.
    bool dragEnter(const QUuid& target);
    // Ends the drag. A release on `target` moves the sheet there when it is
    // not there yet (returns true then); a release elsewhere just ends it.
    bool endDrag(const std::optional<QUuid>& target = std::nullopt);
    std::optional<QUuid> draggedSheet() const;

    // "Sheet N": N the smallest free number from the sheet count + 1.
    static QString addedSheetName(const QList<Sheet>& sheets);
    // "Name Copy", else "Name Copy 2", "Name Copy 3", ..., the name cut to
    // keep the whole within a sheet name's length.
    static QString copyName(const QList<Sheet>& sheets, const QString& name);
    // Why `name` cannot name a sheet beside `sheets` (`except` the one it is
    // for): blank, borne by another sheet ignoring case, or outside the rule
    // of SheetName; none when it can.
    static std::optional<QString> nameProblem(const QList<Sheet>& sheets, const QString& name,
                                              const QUuid& except = {});
    static bool isNameFree(const QList<Sheet>& sheets, const QString& name, const QUuid& except = {}) {
        return !nameProblem(sheets, name, except);
    }

private:
    int indexOf(const QUuid& id) const;
    int activeIndex() const;
    QUuid activeId() const;
    // Runs one change of the sheet list with its undo step; the active sheet
    // becomes `activate` when given, else stays the sheet it was.
    void change(const QString& actionName, const std::function<void(LumeraDocument&)>& edit,
                std::optional<QUuid> activate = std::nullopt);
    void publishTabState();
    // Says why a change of the sheets was refused on a protected workbook.
    void refuseLocked(const QString& what);
    void moveWithoutUndo(int from, int to);
    // Brings up to date the sheet added at `sheetIndex` and every formula
    // that reads its name, on any sheet.
    void recalculateReadersOf(LumeraDocument& document, int sheetIndex);

    std::shared_ptr<EditorContext> m_context;
    std::optional<QUuid> m_renaming;
    std::optional<QUuid> m_dragged;
    std::optional<SheetListSnapshot> m_dragStart;
};
