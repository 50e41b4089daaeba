#pragma once

#include "editor/CellAccess.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

struct EditorContext;
class Cell;

// The find bar's operations over the active sheet: the list of matching cells,
// stepping through it, and replacing in the current match or in all of them.
// The search text is plain text; texts are compared in their NFC forms,
// case-folded when Match Case is off. With Search in Formulas on, a formula
// cell is searched and replaced in its formula; with it off, formula cells are
// searched in their results but never replaced, so no formula is lost. With
// several cells selected the search keeps to them (FindState::findScope);
// cells the user cannot see are no matches. Each search, step and replace
// ends the entry being typed first and does nothing when it is refused.
class FindCommands {
public:
    explicit FindCommands(const std::shared_ptr<EditorContext>& context);

    // Rebuilds the matches in row order and selects the first one.
    void performFind();
    void findNext();
    void findPrevious();
    // Replaces in the current match's cell, then searches again.
    void replaceCurrentMatch();
    // Replaces in every match as one undo step, then searches again; the
    // number of cells replaced in (none when the validation check refused
    // the replacement). Formula cells matched by their results are not
    // replaced and not counted.
    int replaceAllMatches();
    // Rebuilds the matches after the sheet changed, keeping the selection.
    void refreshMatches();

private:
    QList<CellAddress> search() const;
    // The committed text for the cell, or none when it is left alone.
    std::optional<QString> replacement(const Cell& cell) const;
    void step(int delta);
    void select(const CellAddress& match);
    // Sets FindState::findScope from the selection.
    void takeScope();

    std::shared_ptr<EditorContext> m_context;
    CellAccess m_access;
};
