#pragma once

#include "editor/CellAccess.h"

#include <QRect>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

struct EditorContext;

// Builds a conditional-format rule from the conditional-format dialog's
// fields and appends it to the active sheet's rules over the selection.
class ConditionalFormatCommands {
public:
    explicit ConditionalFormatCommands(const std::shared_ptr<EditorContext>& context);

    // Adds one rule as one undo step and returns true; returns false and adds
    // nothing without a current cell, for an unknown kind, for a value the
    // kind cannot take (a bound that is no number, cell or formula, a text
    // only for equal and not equal; a formula over several cells that reads
    // cells relative to each), or on a protected
    // sheet whose options do not allow formatting cells when the range holds
    // a locked cell. Colours that are not six hexadecimal digits fall back to
    // the kind's default (scales and bars) or to none (the rule's fill and
    // font colours).
    bool applyConditionalFormatRule();
    // The dialog's fields as a new window has them: each opening starts a
    // new rule rather than the last one again over other cells.
    void startFresh();
    // Why Apply would store no rule ("Select cells first.", what the kind needs,
    // locked cells of a protected sheet), or none when it would.
    std::optional<QString> applyBlocker() const;

    // Remove one rule of the active sheet, or all of them; each one undo step.
    void removeRule(const QUuid& id);
    void clearRules();

private:
    // Whether the active sheet's protection lets the range be formatted.
    bool mayFormat(const QRect& range) const;
    void changeRules(const QString& name, const std::function<void(QList<ConditionalFormatRule>&)>& change);

    std::shared_ptr<EditorContext> m_context;
    CellAccess m_access;
};
