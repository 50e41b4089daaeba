/*
 * Shows the document's scenarios as rows with Show and delete, above a form for saving one. The
 * buttons call the editor's what-if commands, and the dialog redraws from WhatIfState and the
 * document binding. Changes to the form's values go to refreshForm, which sets the captions, the
 * button and the message; a change in the document or in the saved original values rebuilds the
 * rows. A rebuild refits the dialog's height each time, the form only when its note appears or
 * goes.
 */
#include "tools/ScenarioManagerDialog.h"

#include "editor/EditorController.h"
#include "grid/CellTextMeasure.h"
#include "themes/SuiteTheme.h"
#include "tools/ScenarioCells.h"
#include "tools/WhatIfDialogs.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The widest a row shows a name or a comment from the file.
constexpr int kShownWidth = 480;

} // namespace

// The members are created in their declared order, which lets m_rows be built on m_list. The parts
// made here stay for the dialog's life; the rows come and go in rebuildList.
ScenarioManagerDialog::ScenarioManagerDialog(EditorController& editor, QWidget* parent)
    : ToolDialogFrame(tr("Scenario Manager"),
                      tr("Save and compare different sets of input values to explore what-if scenarios."), 12, 12,
                      parent),
      m_editor(editor), m_list(new QWidget(form())), m_rows(new QVBoxLayout(m_list)),
      m_restore(new QPushButton(tr("Restore Original Values"), form())), m_divider(new QFrame(form())) {
    EditorState& state = editor.state();
    WhatIfState& w = state.whatIf;

    auto* listBlock = new QVBoxLayout;
    listBlock->setSpacing(8);
    listBlock->addWidget(caption(tr("Scenarios"), form()));
    m_list->setObjectName(QStringLiteral("scenarioList"));
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(4);
    listBlock->addWidget(m_list);
    m_restore->setObjectName(QStringLiteral("scenarioRestore"));
    m_restore->setFont(dialogFont(11));
    connect(m_restore, &QPushButton::clicked, this, [&editor] { editor.whatIf().restoreOriginalValues(); });
    listBlock->addWidget(m_restore, 0, Qt::AlignLeft);
    formLayout()->addLayout(listBlock);

    // m_divider is declared as a QWidget, but the constructor makes it a QFrame, which is what
    // permits the casts.
    static_cast<QFrame*>(m_divider)->setFrameShape(QFrame::HLine);
    static_cast<QFrame*>(m_divider)->setFrameShadow(QFrame::Sunken);
    formLayout()->addWidget(m_divider);

    auto* formBlock = new QVBoxLayout;
    formBlock->setSpacing(8);
    QLabel* formCaption = caption(tr("Add scenario"), form());
    formCaption->setObjectName(QStringLiteral("scenarioFormCaption"));
    formBlock->addWidget(formCaption);
    QLineEdit* name =
        WhatIfDialogs::boundField(state, w.scenarioName, form(), QStringLiteral("scenarioName"), tr("Scenario name"));
    name->setFocus();
    formBlock->addWidget(name);
    auto* cellsGroup = new QVBoxLayout;
    cellsGroup->setSpacing(4);
    cellsGroup->addWidget(caption(tr("Changing cells"), form()));
    cellsGroup->addWidget(WhatIfDialogs::boundField(state, w.scenarioChangingCells, form(),
                                                    QStringLiteral("scenarioChangingCells"), tr("A1, B2, C3")));
    formBlock->addLayout(cellsGroup);
    formBlock->addWidget(WhatIfDialogs::boundField(state, w.scenarioComment, form(),
                                                   QStringLiteral("scenarioComment"), tr("Comment (optional)")));
    QLabel* note = hint(tr("Current values for the listed cells will be captured."), form());
    note->setObjectName(QStringLiteral("scenarioNote"));
    note->setFont(dialogFont(11));
    formBlock->addWidget(note);
    formLayout()->addLayout(formBlock);
    formLayout()->addStretch(1);

    cancelButton()->setText(tr("Close"));
    QPushButton* add = addConfirmButton(tr("Add"));
    add->setObjectName(QStringLiteral("scenarioAdd"));
    // Checks the button itself, so saving needs a name and changing cells however the click
    // arrives.
    connect(add, &QPushButton::clicked, this, [&editor, add] {
        if (add->isEnabled())
            editor.whatIf().saveScenario();
    });

    // Brings the form in line with the state. An editing id turns the texts to "Edit scenario" and
    // "Update"; without one they are "Add scenario" and "Add".
    const auto refreshForm = [this, &w, add, note, formCaption] {
        // Compared before setVisible below changes the answer; isVisibleTo works even while the
        // dialog itself is not on screen. Typing "A" into the empty cells field makes the note
        // appear and refits the height. Going on to "A1, B2" leaves the note as it is, so the
        // dialog is not resized at each key.
        const bool noteChanges = note->isVisibleTo(this) != !w.scenarioChangingCells().isEmpty();
        const bool editing = w.scenarioEditingId().has_value();
        formCaption->setText(editing ? tr("Edit scenario") : tr("Add scenario"));
        add->setText(editing ? tr("Update") : tr("Add"));
        add->setEnabled(!w.scenarioName().isEmpty() && !w.scenarioChangingCells().isEmpty());
        note->setVisible(!w.scenarioChangingCells().isEmpty());
        setMessage(w.scenarioMessage());
        if (noteChanges)
            fitHeight();
    };
    w.scenarioName.onChange(this, refreshForm);
    w.scenarioChangingCells.onChange(this, refreshForm);
    w.scenarioEditingId.onChange(this, refreshForm);
    w.scenarioMessage.onChange(this, refreshForm);
    refreshForm();

    // The saved values decide whether Restore is offered, and rebuildList sets that button too.
    w.scenarioOriginalValues.onChange(this, [this] { rebuildList(); });
    connect(&editor.binding(), &DocumentBinding::changed, this, [this] { rebuildList(); });
    // Comes after refreshForm, so the height fitted last includes the rows.
    rebuildList();
}

// Throws away the rows and makes new ones from the document, and sets whether Restore and the
// divider show. Both ways out end in fitHeight, so the early return for an empty list needs its
// own call.
void ScenarioManagerDialog::rebuildList() {
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        // A row may be deleting itself from its own button: let it finish first.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const QList<Scenario>& scenarios = m_editor.document().scenarios;
    // Values left to put back are offered whatever the list holds.
    m_restore->setVisible(m_editor.whatIf().hasOriginalValues());
    m_divider->setVisible(!scenarios.isEmpty());
    // Written into style sheets as text below, so the colour stays fixed until the next rebuild.
    // name() gives the red, green and blue parts without alpha.
    const QColor secondary = SuiteTheme::textSecondary().resolve(this);
    if (scenarios.isEmpty()) {
        auto* empty = new QWidget(m_list);
        empty->setObjectName(QStringLiteral("scenarioListEmpty"));
        auto* column = new QVBoxLayout(empty);
        column->setSpacing(8);
        auto* icon = new QLabel(empty);
        icon->setPixmap(QIcon::fromTheme(QStringLiteral("media-playback-start"),
                                         style()->standardIcon(QStyle::SP_MediaPlay))
                            .pixmap(32, 32));
        icon->setAlignment(Qt::AlignCenter);
        column->addWidget(icon);
        auto* line = new QLabel(tr("No scenarios defined"), empty);
        line->setFont(dialogFont(12, QFont::Medium));
        line->setAlignment(Qt::AlignCenter);
        line->setStyleSheet(QStringLiteral("color: %1").arg(secondary.name()));
        column->addWidget(line);
        QLabel* help = hint(tr("Create a scenario to save and compare different input values"), empty);
        help->setAlignment(Qt::AlignCenter);
        column->addWidget(help);
        m_rows->addWidget(empty);
        fitHeight();
        return;
    }
    for (const Scenario& scenario : scenarios) {
        auto* row = new QFrame(m_list);
        row->setObjectName(QStringLiteral("scenarioRow"));
        row->setStyleSheet(QStringLiteral("QFrame#scenarioRow { background: rgba(128,128,128,34); border-radius: 6px; }"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(10, 8, 10, 8);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = new QLabel(row);
        name->setObjectName(QStringLiteral("scenarioRowName"));
        // QLabel otherwise guesses the format, and a name that looks like HTML would be rendered
        // instead of shown as typed.
        name->setTextFormat(Qt::PlainText);
        name->setFont(dialogFont(12, QFont::DemiBold));
        // The font is set before this line because the text is measured in it.
        name->setText(CellTextMeasure::lineStart(scenario.name, name->font(), kShownWidth));
        texts->addWidget(name);
        auto* count = new QLabel(ScenarioCells::countText(scenario.changingCells.size()), row);
        count->setObjectName(QStringLiteral("scenarioRowCount"));
        count->setFont(dialogFont(10));
        count->setStyleSheet(QStringLiteral("color: %1").arg(secondary.name()));
        texts->addWidget(count);
        if (!scenario.comment.isEmpty()) {
            auto* comment = new QLabel(row);
            comment->setTextFormat(Qt::PlainText);
            comment->setFont(dialogFont(9));
            comment->setStyleSheet(QStringLiteral("color: %1").arg(secondary.name()));
            // One line, cut to the room the row leaves beside its buttons.
            QString oneLine = CellTextMeasure::lineStart(scenario.comment, comment->font(), 300);
            // Line breaks left in the cut text become spaces before eliding, so "low" and "rate"
            // on two lines read "low rate" on one. elidedText then adds the ellipsis if the line
            // is wider than 300 pixels.
            oneLine.replace(u'\n', u' ');
            comment->setText(comment->fontMetrics().elidedText(oneLine, Qt::ElideRight, 300));
            // Starts from the full comment, not the shortened line, so the tool tip can show more
            // than the row does, within its own limits.
            comment->setToolTip(CellTextMeasure::boxStart(scenario.comment, comment->font(), kShownWidth, kShownWidth));
            texts->addWidget(comment);
        }
        line->addLayout(texts, 1);
        auto* show = new QPushButton(tr("Show"), row);
        show->setObjectName(QStringLiteral("scenarioShow"));
        show->setFont(dialogFont(11));
        // In a QDialog a focused push button takes Return unless told otherwise; this leaves the
        // key to the dialog's default button.
        show->setAutoDefault(false);
        // The handlers keep the id by value, because the loop's reference to the scenario cannot
        // be relied on once the list changes.
        const QUuid id = scenario.id;
        connect(show, &QPushButton::clicked, this, [this, id] { m_editor.whatIf().applyScenario(id); });
        line->addWidget(show);
        auto* remove = new QToolButton(row);
        remove->setObjectName(QStringLiteral("scenarioDelete"));
        remove->setAutoRaise(true);
        remove->setIcon(QIcon::fromTheme(QStringLiteral("edit-delete"), style()->standardIcon(QStyle::SP_TrashIcon)));
        remove->setToolTip(tr("Delete"));
        // The button shows only an icon, so this name tells a screen reader which row it deletes.
        remove->setAccessibleName(tr("Delete %1").arg(scenario.name));
        connect(remove, &QToolButton::clicked, this, [this, id] { m_editor.whatIf().deleteScenario(id); });
        line->addWidget(remove);
        m_rows->addWidget(row);
    }
    fitHeight();
}

void ScenarioManagerDialog::fitHeight() {
    WhatIfDialogs::fitHeight(this);
}
