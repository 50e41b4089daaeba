/*
 * Edits the solver's inputs in WhatIfState and starts a run. The text fields are bound to state
 * values, the goal buttons and constraint rows write through handlers of their own, and change
 * callbacks update the goal, the Solve button and the outcome line. Constraint rows are rebuilt
 * only when the list of ids changes, so each row's handlers find their constraint by id and keep
 * the row's widgets in step themselves. The run is the editor's what-if command, and its progress
 * and message are read from the same state.
 */
#include "tools/SolverDialog.h"

#include "editor/EditorController.h"
#include "tools/WhatIfDialogs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel* smallCaption(const QString& text, QWidget* parent) {
    QLabel* label = ToolDialogFrame::hint(text, parent);
    label->setFont(dialogFont(11));
    return label;
}

// A caption with its field 4 points below.
QVBoxLayout* fieldGroup(QLabel* caption, QLayout* field) {
    // The new layout has no owner until the caller adds it to another layout, so the result must
    // not be dropped.
    auto* group = new QVBoxLayout;
    group->setSpacing(4);
    group->addWidget(caption);
    group->addLayout(field);
    return group;
}

// A null caption gives a bare column, used for the constraints, whose heading shares a line with
// the add button.
QVBoxLayout* section(QWidget* caption) {
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    if (caption)
        column->addWidget(caption);
    return column;
}

// These strings are both what the box shows and what is stored as a constraint's operator, so they
// are not translated. The last two take no value, and the code that hides the value field compares
// with the same spelling.
const QStringList kOperators{QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("="), QStringLiteral("int"),
                             QStringLiteral("bin")};

} // namespace

SolverDialog::SolverDialog(EditorController& editor, QWidget* parent)
    : ToolDialogFrame(tr("Solver"), tr("Optimize a cell's value by adjusting other cells, subject to constraints."), 12,
                      12, parent),
      m_editor(editor), m_constraints(new QWidget), m_constraintRows(new QVBoxLayout(m_constraints)) {
    EditorState& state = editor.state();
    WhatIfState& w = state.whatIf;

    // Objective: the cell and the goal.
    QVBoxLayout* objective = section(caption(tr("Objective"), form()));
    auto* cellLine = new QHBoxLayout;
    QLineEdit* objectiveCell = WhatIfDialogs::boundField(state, w.solverObjectiveCell, form(),
                                                         QStringLiteral("solverObjectiveCell"), tr("e.g. D10"));
    objectiveCell->setFocus();
    cellLine->addWidget(objectiveCell);
    objective->addLayout(fieldGroup(smallCaption(tr("Cell"), form()), cellLine));
    auto* goalLine = new QHBoxLayout;
    goalLine->setSpacing(8);
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    auto* goals = new QButtonGroup(this);
    // Each goal pairs a translated label with the fixed word kept in the state. Comparisons use
    // the word, so they hold in any language.
    const std::pair<QString, QString> choices[] = {
        {tr("Max"), QStringLiteral("max")}, {tr("Min"), QStringLiteral("min")}, {tr("Value of"), QStringLiteral("value")}};
    for (const auto& [label, stored] : choices) {
        auto* button = new QPushButton(label, form());
        button->setObjectName(QStringLiteral("solverGoal_") + stored);
        button->setCheckable(true);
        button->setFont(dialogFont(12));
        button->setProperty("goal", stored);
        goals->addButton(button);
        segments->addWidget(button);
    }
    goalLine->addLayout(segments);
    QLineEdit* target = WhatIfDialogs::boundField(state, w.solverTargetValue, form(),
                                                  QStringLiteral("solverTargetValue"), tr("target"));
    goalLine->addWidget(target, 1);
    // Fills the line while the target field is hidden, which keeps the goal buttons at the left.
    goalLine->addStretch(0);
    objective->addLayout(fieldGroup(smallCaption(tr("Goal"), form()), goalLine));
    // buttonClicked comes from clicks and not from setChecked, so showGoal below can set the
    // buttons without writing the goal again.
    connect(goals, &QButtonGroup::buttonClicked, this, [&state, &w](QAbstractButton* button) {
        auto action = state.action();
        w.solverObjectiveGoal = button->property("goal").toString();
    });
    // The group is exclusive, so Qt ignores unchecking its checked button; checking the matching
    // one releases it. Going from "max" to "min", Max stays down until the loop reaches Min. The
    // target field shows for "value" only.
    const auto showGoal = [&w, goals, target] {
        for (QAbstractButton* button : goals->buttons())
            button->setChecked(button->property("goal").toString() == w.solverObjectiveGoal());
        target->setVisible(w.solverObjectiveGoal() == u"value");
    };
    w.solverObjectiveGoal.onChange(this, showGoal);
    showGoal();
    formLayout()->addLayout(objective);

    // The variable cells.
    QVBoxLayout* changing = section(caption(tr("By changing"), form()));
    changing->addWidget(WhatIfDialogs::boundField(state, w.solverVariableCells, form(),
                                                  QStringLiteral("solverVariableCells"), tr("e.g. B2,B3,B4")));
    formLayout()->addLayout(changing);

    // The constraints.
    auto* header = new QHBoxLayout;
    header->addWidget(caption(tr("Subject to constraints"), form()));
    header->addStretch(1);
    auto* add = new QToolButton(form());
    add->setObjectName(QStringLiteral("solverAddConstraint"));
    add->setAutoRaise(true);
    // A tool button shows its icon alone by default and falls back to the text when the icon is
    // null, so the plus sign serves icon themes without list-add.
    add->setText(QStringLiteral("+"));
    add->setIcon(QIcon::fromTheme(QStringLiteral("list-add")));
    add->setToolTip(tr("Add a constraint"));
    connect(add, &QToolButton::clicked, this, [&editor] { editor.whatIf().addSolverConstraint(); });
    header->addWidget(add);
    QVBoxLayout* constraints = section(nullptr);
    constraints->addLayout(header);
    m_constraints->setParent(form());
    m_constraintRows->setContentsMargins(0, 0, 0, 0);
    m_constraintRows->setSpacing(4);
    constraints->addWidget(m_constraints);
    formLayout()->addLayout(constraints);

    // The outcome.
    auto* result = new QLabel(form());
    result->setObjectName(QStringLiteral("solverResult"));
    result->setTextFormat(Qt::PlainText);
    result->setWordWrap(true);
    result->setFont(dialogFont(11));
    formLayout()->addWidget(result);
    formLayout()->addStretch(1);

    cancelButton()->setText(tr("Close"));
    QPushButton* solve = addConfirmButton(tr("Solve"));
    solve->setObjectName(QStringLiteral("solverSolve"));
    connect(solve, &QPushButton::clicked, this, [&editor, solve] {
        // Return reaches the default button even while it is disabled.
        if (solve->isEnabled())
            editor.whatIf().runSolver();
    });
    // Solve needs both cell fields filled and no run in progress: "D10" with "B2,B3" enables it,
    // and it is disabled while solverRunning is true. The message and the solved flag are separate
    // values that both call this, so text and colour agree whichever is written last.
    const auto refresh = [&w, solve, result] {
        solve->setEnabled(!w.solverObjectiveCell().isEmpty() && !w.solverVariableCells().isEmpty() &&
                          !w.solverRunning());
        result->setText(w.solverResultMessage());
        result->setVisible(!w.solverResultMessage().isEmpty());
        QPalette palette = result->palette();
        palette.setColor(QPalette::WindowText, w.solverSolved() ? QColor(0x2E, 0x9E, 0x4F) : QColor(0xE0, 0x7B, 0x00));
        result->setPalette(palette);
    };
    w.solverObjectiveCell.onChange(this, refresh);
    w.solverVariableCells.onChange(this, refresh);
    w.solverRunning.onChange(this, refresh);
    w.solverResultMessage.onChange(this, refresh);
    w.solverSolved.onChange(this, refresh);
    refresh();

    w.solverConstraints.onChange(this, [this] { rebuildConstraints(); });
    rebuildConstraints();
}

// Makes the rows match the constraint list, but only when ids were added, removed or reordered. An
// edit in a row comes back here through onChange with the same ids and returns early; otherwise
// the field being typed in would be replaced and lose its focus and cursor.
void SolverDialog::rebuildConstraints() {
    EditorState& state = m_editor.state();
    WhatIfState& w = state.whatIf;
    const QList<SolverConstraint> rows = w.solverConstraints();
    // An empty list can equal the ids held before anything was drawn, so the layout's item count
    // is checked too. The first call then still adds the "No constraints" line.
    QList<QUuid> ids;
    for (const SolverConstraint& c : rows)
        ids.append(c.id);
    // Typing in a row changes the list but not its rows: the fields stay.
    if (ids == m_shownIds && m_constraintRows->count() > 0)
        return;
    // Stored before the empty case returns, so both outcomes are remembered.
    m_shownIds = ids;
    while (QLayoutItem* item = m_constraintRows->takeAt(0)) {
        // A row may be removing itself from its own button: let it finish first.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    if (rows.isEmpty()) {
        QLabel* none = smallCaption(tr("No constraints. Click + to add one."), m_constraints);
        none->setObjectName(QStringLiteral("solverNoConstraints"));
        m_constraintRows->addWidget(none);
        return;
    }
    for (int i = 0; i < rows.size(); ++i) {
        const QUuid id = rows[i].id;
        // The row's element, found by id: its place may have moved.
        const auto edit = [&state, &w, id](const std::function<void(SolverConstraint&)>& change) {
            auto action = state.action();
            // The ids stay the same through this update, which is what keeps the row alive, so a
            // change must leave the id alone. If the id is no longer in the list, no element is
            // changed.
            w.solverConstraints.update([&](QList<SolverConstraint>& list) {
                for (SolverConstraint& c : list)
                    if (c.id == id)
                        change(c);
            });
        };
        auto* row = new QFrame(m_constraints);
        row->setObjectName(QStringLiteral("solverConstraintRow"));
        row->setStyleSheet(
            QStringLiteral("QFrame#solverConstraintRow { background: rgba(128,128,128,28); border-radius: 4px; }"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 4, 8, 4);
        line->setSpacing(4);
        auto* cell = new QLineEdit(rows[i].cellRef, row);
        cell->setObjectName(QStringLiteral("solverConstraintCell"));
        cell->setPlaceholderText(tr("Cell"));
        cell->setFont(dialogFont(11));
        cell->setFixedWidth(60);
        // textEdited reports typing, not text set by code. The handler holds its own copy of edit,
        // since the local one ends with this pass of the loop.
        connect(cell, &QLineEdit::textEdited, this, [edit](const QString& text) {
            edit([&](SolverConstraint& c) { c.cellRef = text; });
        });
        line->addWidget(cell);
        auto* op = new QComboBox(row);
        op->setObjectName(QStringLiteral("solverConstraintOp"));
        op->addItems(kOperators);
        op->setFont(dialogFont(11));
        op->setFixedWidth(70);
        // indexOf gives 2 for "=", and -1 for an operator outside the list, which is raised to 0
        // and shows "<=".
        op->setCurrentIndex(std::max<qsizetype>(0, kOperators.indexOf(rows[i].op)));
        line->addWidget(op);
        auto* value = new QLineEdit(rows[i].value, row);
        value->setObjectName(QStringLiteral("solverConstraintValue"));
        value->setPlaceholderText(tr("Value"));
        value->setFont(dialogFont(11));
        value->setFixedWidth(80);
        value->setVisible(rows[i].op != u"int" && rows[i].op != u"bin");
        connect(value, &QLineEdit::textEdited, this, [edit](const QString& text) {
            edit([&](SolverConstraint& c) { c.value = text; });
        });
        line->addWidget(value);
        // Connected once the value field exists, because the handler captures it. activated comes
        // from the user's choice only, so setCurrentIndex above stores nothing.
        connect(op, &QComboBox::activated, this, [edit, op, value](int index) {
            const QString chosen = op->itemText(index);
            // The ids stay the same, so no rebuild does this. Hiding keeps the text: going to
            // "int" and back to "<=" shows the earlier value again.
            value->setVisible(chosen != u"int" && chosen != u"bin");
            edit([&](SolverConstraint& c) { c.op = chosen; });
        });
        line->addStretch(1);
        auto* remove = new QToolButton(row);
        remove->setObjectName(QStringLiteral("solverRemoveConstraint"));
        remove->setAutoRaise(true);
        remove->setIcon(QIcon::fromTheme(QStringLiteral("list-remove"), style()->standardIcon(QStyle::SP_DialogCancelButton)));
        remove->setToolTip(tr("Remove this constraint"));
        connect(remove, &QToolButton::clicked, this, [this, id] {
            // Removal goes by position, so the place is looked up at the click: once the first of
            // three constraints is gone, the third is at 1, not 2. The local copy keeps the loop's
            // list steady while the state changes.
            const QList<SolverConstraint> list = m_editor.state().whatIf.solverConstraints();
            for (int at = 0; at < list.size(); ++at)
                if (list[at].id == id)
                    m_editor.whatIf().removeSolverConstraint(at);
        });
        line->addWidget(remove);
        m_constraintRows->addWidget(row);
    }
}
