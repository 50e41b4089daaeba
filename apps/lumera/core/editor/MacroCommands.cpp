#include "editor/MacroCommands.h"

#include "editor/CellEditStep.h"
#include "editor/DocumentBinding.h"
#include "editor/EditorContext.h"
#include "editor/EditorLog.h"
#include "editor/EditorState.h"
#include "editor/EditorUndo.h"
#include "editor/EntryValidation.h"
#include "editor/SheetCellsStep.h"
#include "editor/SheetProtection.h"
#include "formula/FormulaParser.h"
#include "model/ArrayRanges.h"
#include "tools/ScriptEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <utility>
#include <vector>

namespace {

constexpr qint64 kShowEveryMs = 100;

// The sheet one run works on. Writes go into a private copy of its cells
// (shared until written, so it costs what is written) and reach the document
// in one change at each recalculation and at the end of the run.
class MacroSheet {
public:
    MacroSheet(const std::shared_ptr<EditorContext>& context, int index) : m_context(context), m_ctx(*context) {
        const LumeraDocument& doc = m_ctx.binding.document();
        if (index < 0 || index >= doc.sheets.size())
            return;
        m_id = doc.sheets[index].id;
        m_before = doc.sheets[index];
        m_work = m_before;
        m_alive = true;
    }

    void bind(ScriptEngine& engine) {
        if (!m_alive)
            return;
        engine.getCellHandler = [this](qint64 col, qint64 row) { return textAt(col, row); };
        engine.setCellHandler = [this, &engine](qint64 col, qint64 row, const QString& text) {
            write(engine, col, row, text);
        };
        engine.getRangeHandler = [this](qint64 sc, qint64 sr, qint64 ec, qint64 er) {
            QList<QStringList> rows;
            rows.reserve(er - sr + 1);
            for (qint64 r = sr; r <= er; ++r) {
                QStringList line;
                line.reserve(ec - sc + 1);
                for (qint64 c = sc; c <= ec; ++c)
                    line.append(textAt(c, r));
                rows.append(line);
            }
            return rows;
        };
        engine.recalcHandler = [this] { recalculate(false); };
    }

    // The last recalculation of a run, with its undo step when it wrote.
    void finish() {
        if (!m_alive)
            return;
        recalculate(true);
        const int index = CellEditStep::sheetIndexOf(m_ctx.binding.document(), m_id);
        if (m_wrote && index >= 0 && m_ctx.undo)
            m_ctx.undo->push(std::make_unique<SheetCellsStep>(m_context, m_before,
                                                              m_ctx.binding.document().sheets[index],
                                                              QStringLiteral("Run Macro")));
    }

private:
    bool inside(qint64 col, qint64 row) const {
        return col >= 0 && row >= 0 && row < m_work.rowCount() && col < m_work.columnCount();
    }

    QString textAt(qint64 col, qint64 row) const {
        if (!m_alive || !inside(col, row))
            return QString();
        return m_work.cellAt(int(row), int(col)).displayValue();
    }

    void write(ScriptEngine& engine, qint64 col, qint64 row, const QString& text) {
        if (!m_alive || m_refusedRule || !inside(col, row))
            return;
        const int r = int(row);
        const int c = int(col);
        if (!SheetProtection::allows(m_work, ProtectedAction::EditContents, QRect(c, r, 1, 1))) {
            if (!m_refused)
                engine.print(QStringLiteral("The sheet is protected: its locked cells were left unchanged."));
            m_refused = true;
            return;
        }
        if (!keepsRule(engine, c, r, text))
            return;
        // A cell an array formula's results fill is the array's: the run
        // stops there, naming it, as a typed entry is refused.
        if (!m_work.cellAt(r, c).hasFormula()) {
            if (const QList<QRect> arrays = ArrayRanges::meeting(m_work, QRect(c, r, 1, 1)); !arrays.isEmpty()) {
                engine.refuse(ArrayRanges::partMessage(arrays.front()));
                m_refusedRule = true;
                return;
            }
        }
        Cell* cell = m_work.cellPtr(r, c);
        const bool startsFormula = !text.isEmpty() && text.front() == u'=';
        if (cell->hasFormula()) {
            // The formula stays; the written text shows until it is computed
            // again. One that does not parse is never computed again, so it
            // goes on showing what it showed (its parse error, or a file's value).
            if (startsFormula)
                cell->setText(text);
            else
                cell->setContent(CellValue::fromEnteredText(text));
            if (FormulaParser::parseFormula(cell->formula()).ok())
                cell->setComputedValue(text);
        } else {
            cell->clearComputedValue();
            cell->setSpillResult(false);
            if (startsFormula) {
                cell->setText(text);
                m_pendingFormulas.push_back({r, c});
            } else {
                cell->setContent(CellValue::fromEnteredText(text));
            }
        }
        m_dirty = true;
        m_wrote = true;
    }

    // A written value is an entry to its cell's validation rule, as a typed
    // one is: under Stop the write is refused and the run stops with the
    // rule's message; under Warning or Information the window is asked once
    // for the run, and a refusal stops it too.
    bool keepsRule(ScriptEngine& engine, int col, int row, const QString& text) {
        const int index = CellEditStep::sheetIndexOf(m_ctx.binding.document(), m_id);
        if (index < 0)
            return true;
        const QList<EntryValidation::Violation> violations =
            EntryValidation::check(m_ctx.binding.document(), index, {{CellAddress{col, row}, text}}, m_ctx.locale);
        if (violations.isEmpty())
            return true;
        const EntryValidation::Violation& v = violations.first();
        if (v.style != ValidationErrorStyle::Stop && m_keptInvalid)
            return true;
        const auto& answer = m_ctx.state.answerInvalidEntries;
        const bool kept = (answer ? answer(violations) : true) && v.style != ValidationErrorStyle::Stop;
        if (kept) {
            m_keptInvalid = true;
            return true;
        }
        engine.refuse(QStringLiteral("%1 (%2)").arg(v.message, v.cell.label()));
        m_refusedRule = true;
        return false;
    }

    // Hands the writes to the document and recalculates the workbook: one
    // change, an edit when the run has written anything.
    void recalculate(bool last) {
        if (!m_alive)
            return;
        const int index = CellEditStep::sheetIndexOf(m_ctx.binding.document(), m_id);
        if (index < 0) {
            qCDebug(lcEditor) << "macro: its sheet is gone";
            m_alive = false;
            return;
        }
        if (m_dirty)
            makeFormulas();
        DocumentChange change = DocumentChange::workbook();
        if (!m_wrote)
            change.notEdited();
        m_ctx.binding.modify(
            [&](LumeraDocument& doc) {
                if (m_dirty)
                    doc.sheets[index].shareCellsOf(m_work);
                m_ctx.calculators.recalculateAll(doc);
                if (last && m_wrote)
                    ++doc.changeCount;
            },
            change);
        m_work.shareCellsOf(m_ctx.binding.document().sheets[index]);
        m_dirty = false;
    }

    // Texts written with a leading "=" into cells without a formula become
    // their formulas, unless something was written over them since.
    void makeFormulas() {
        for (const auto& [row, col] : m_pendingFormulas) {
            const Cell& cell = m_work.cellAt(row, col);
            if (cell.hasFormula() || cell.kind() != CellKind::Text || !cell.text().startsWith(u'='))
                continue;
            m_work.cellPtr(row, col)->setValue(QString(cell.text()));
        }
        m_pendingFormulas.clear();
    }

    std::shared_ptr<EditorContext> m_context;
    EditorContext& m_ctx;
    QUuid m_id;
    Sheet m_before;
    Sheet m_work;
    std::vector<std::pair<int, int>> m_pendingFormulas; // (row, column)
    bool m_alive = false;
    bool m_dirty = false;   // written since the last recalculation
    bool m_wrote = false;   // written during the run
    bool m_refused = false; // a protected cell was refused (said once)
    bool m_keptInvalid = false; // the window kept a value that breaks a rule
    bool m_refusedRule = false; // a write a rule or an array refused stopped the run
};

} // namespace

MacroCommands::MacroCommands(const std::shared_ptr<EditorContext>& context) : m_context(context) {}

QString MacroCommands::exampleScript() {
    return QStringLiteral("// Example: Fill column A with row numbers\n"
                          "for (var i = 0; i < 10; i++) {\n"
                          "    setRef(\"A\" + (i + 1), i + 1);\n"
                          "}\n"
                          "recalculate();\n"
                          "console.log(\"Filled 10 rows in column A\");");
}

QString MacroCommands::noOutputLine() {
    return QStringLiteral("(script completed with no output)");
}

void MacroCommands::macroEditorOnAppear() {
    MacroState& macros = m_context->state.macros;
    auto action = m_context->state.action();
    if (macros.macroScript().isEmpty())
        macros.macroScript = exampleScript();
}

void MacroCommands::executeMacro() {
    EditorContext& ctx = *m_context;
    MacroState& macros = ctx.state.macros;
    const QString script = macros.macroScript();
    if (script.isEmpty() || macros.macroRunning())
        return;
    {
        auto action = ctx.state.action();
        macros.macroRunning = true;
    }

    ScriptEngine engine;
    engine.setTimeLimit(m_timeLimit);
    engine.setMemoryBudget(m_memoryBudget);
    MacroSheet sheet(m_context, ctx.state.selection.activeSheetIndex());
    sheet.bind(engine);
    // Printed lines reach the output as the run goes on: the first at once,
    // then what came in a tenth of a second at a time, so a chatty script
    // spends its time running rather than being shown.
    OutputLines pending;
    QElapsedTimer sinceShown;
    const auto showPending = [&] {
        if (pending.isEmpty())
            return;
        {
            auto action = ctx.state.action();
            macros.macroOutput.update([&](OutputLines& out) { out.append(pending); });
        }
        pending.clear();
        sinceShown.start();
        // The run holds this thread: let the window draw the lines.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    engine.printHandler = [&](const QString& line) {
        pending.append(line);
        if (!sinceShown.isValid() || sinceShown.elapsed() >= kShowEveryMs)
            showPending();
    };
    engine.run(script);
    engine.printHandler = nullptr;

    auto action = ctx.state.action();
    macros.macroOutput.update([&](OutputLines& out) {
        if (engine.output().isEmpty())
            out.append(noOutputLine());
        else
            out.append(pending);
    });
    sheet.finish();
    macros.macroRunning = false;
    qCDebug(lcEditor) << "macro run ended"
                      << (engine.stoppedBy() == ScriptEngine::Stop::TimeLimit      ? "at the time limit"
                          : engine.stoppedBy() == ScriptEngine::Stop::MemoryBudget ? "at the memory budget"
                                                                                     : "");
}

void MacroCommands::clearOutput() {
    auto action = m_context->state.action();
    m_context->state.macros.macroOutput = OutputLines();
}
