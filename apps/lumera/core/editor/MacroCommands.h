#pragma once

#include "tools/ScriptEngine.h"

#include <QString>
#include <chrono>
#include <memory>

struct EditorContext;

// The macro editor's operations over a window's state and document. A run
// evaluates the window's script in a fresh ScriptEngine whose cell functions
// read and write the sheet that was active when the run began (found by id,
// so a sheet that is gone makes them do nothing), then recalculates.
//
// What a run wrote is one undo step and marks the document modified; its
// writes reach the document as one change however many there were. A write
// to a locked cell of a protected sheet is left undone and the run's output
// says so once. A text starting with "=" is held as written until the run
// recalculates (recalculate() or the run's end), which makes it the cell's
// formula. A run stopped at its time limit or memory budget keeps what it
// wrote before, as one undo step. A write is held to its cell's validation
// rule as a typed entry is; one the rule (or the window's answer) refuses is
// left undone and stops the run with the rule's message. Printed lines reach
// the window's output while the run goes on.
class MacroCommands {
public:
    explicit MacroCommands(const std::shared_ptr<EditorContext>& context);

    // The script put into an empty editor each time the dialog opens.
    static QString exampleScript();
    // The output line of a run that printed nothing.
    static QString noOutputLine();

    // Each opening: an empty script becomes the example.
    void macroEditorOnAppear();
    // Runs the window's script (nothing for an empty one, or while a run is on)
    // and appends what it printed to the window's output.
    void executeMacro();
    void clearOutput();

    // The limits of each run (the engine's defaults unless set).
    void setLimits(std::chrono::milliseconds time, qint64 memoryBytes) {
        m_timeLimit = time;
        m_memoryBudget = memoryBytes;
    }

private:
    std::shared_ptr<EditorContext> m_context;
    std::chrono::milliseconds m_timeLimit = ScriptEngine::kDefaultTimeLimit;
    qint64 m_memoryBudget = ScriptEngine::kDefaultMemoryBudget;
};
