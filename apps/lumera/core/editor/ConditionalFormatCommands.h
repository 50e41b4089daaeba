#pragma once

#include "CellAccess.h"

#include <memory>

struct EditorContext;

// Builds a conditional-format rule from the conditional-format dialog's
// fields and appends it to the active sheet's rules over the selection.
class ConditionalFormatCommands {
public:
    explicit ConditionalFormatCommands(const std::shared_ptr<EditorContext>& context);

    // Adds one rule as one undo step and returns true; returns false and adds
    // nothing without a current cell, for an unknown kind, for a value that
    // must be a number and is not, or on a protected sheet whose options do
    // not allow formatting cells when the range holds a locked cell. Colours
    // that are not six hexadecimal digits fall back to the kind's default
    // (scales and bars) or to none (the rule's fill and font colours).
    bool applyConditionalFormatRule();

private:
    std::shared_ptr<EditorContext> m_context;
    CellAccess m_access;
};
