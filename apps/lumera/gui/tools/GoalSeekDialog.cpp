/*
 * Builds the goal seek form and shows the outcome of a search below it. The three inputs are bound
 * to the what-if state, so the Seek button passes no values and simply asks the editor to run. The
 * outcome comes back as two state values, a text and a found flag, and a shared refresh turns them
 * into the coloured result box. That box takes up room only while there is a result text, and the
 * dialog's height is refitted when it comes or goes.
 */
#include "tools/GoalSeekDialog.h"

#include "editor/EditorController.h"
#include "tools/WhatIfDialogs.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

GoalSeekDialog::GoalSeekDialog(EditorController& editor, QWidget* parent)
    : ToolDialogFrame(tr("Goal Seek"),
                      tr("Goal Seek finds the input value needed for a formula to return a specific result. The Set "
                         "cell must contain a formula that depends on the changing cell."),
                      16, 12, parent) {
    EditorState& state = editor.state();
    WhatIfState& w = state.whatIf;

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    // Adds one line to the grid: a right-aligned label in column 0 and a field bound to the given
    // state value in column 1.
    const auto row = [&](int r, const QString& label, Observable<QString>& text, const char* name,
                         const QString& placeholder) {
        auto* l = new QLabel(label, form());
        l->setFont(dialogFont(12));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(l, r, 0);
        QLineEdit* edit = WhatIfDialogs::boundField(state, text, form(), QString::fromLatin1(name), placeholder);
        // Ties the label to its field, which also gives accessibility tools a name for the field.
        l->setBuddy(edit);
        grid->addWidget(edit, r, 1);
    };
    // This row has to exist before focus is set, because the field is looked up at row 0, column
    // 1, of the grid.
    row(0, tr("Set cell:"), w.gsTargetCell, "gsTargetCell", tr("e.g. B2"));
    // Typing starts in the first field.
    grid->itemAtPosition(0, 1)->widget()->setFocus();
    row(1, tr("To value:"), w.gsTargetValue, "gsTargetValue", tr("Target"));
    row(2, tr("By changing:"), w.gsChangingCell, "gsChangingCell", tr("e.g. A2"));
    formLayout()->addLayout(grid);

    auto* iterations = new QVBoxLayout;
    iterations->setSpacing(8);
    iterations->addWidget(caption(tr("Max iterations"), form()));
    // Display only: the number is not passed to performGoalSeek, so changing this text does not
    // change the search.
    auto* fixed = new QLabel(QStringLiteral("200"), form());
    fixed->setFont(dialogFont(12));
    fixed->setObjectName(QStringLiteral("gsIterations"));
    fixed->setStyleSheet(QStringLiteral("QLabel#gsIterations { background: palette(base); border-radius: 6px; "
                                        "padding: 8px; }"));
    iterations->addWidget(fixed, 0, Qt::AlignLeft);
    formLayout()->addLayout(iterations);

    auto* resultBlock = new QWidget(form());
    resultBlock->setObjectName(QStringLiteral("gsResultBlock"));
    auto* resultColumn = new QVBoxLayout(resultBlock);
    resultColumn->setContentsMargins(0, 0, 0, 0);
    resultColumn->setSpacing(4);
    resultColumn->addWidget(caption(tr("Result"), resultBlock));
    auto* result = new QLabel(resultBlock);
    result->setObjectName(QStringLiteral("gsResult"));
    // The text is shown literally, so a "<" in it is not taken for markup.
    result->setTextFormat(Qt::PlainText);
    result->setWordWrap(true);
    result->setFont(dialogFont(12, QFont::Medium));
    resultColumn->addWidget(result);
    formLayout()->addWidget(resultBlock);
    formLayout()->addStretch(1);

    QPushButton* seek = addConfirmButton(tr("Seek"));
    seek->setObjectName(QStringLiteral("gsSeek"));
    connect(seek, &QPushButton::clicked, this, [&editor] { editor.whatIf().performGoalSeek(); });

    // The text and the flag are separate state values that may change one after the other; both
    // call this, so the later change leaves text and colour in agreement.
    const auto refresh = [this, &w, result, resultBlock] {
        result->setText(w.gsResult());
        result->setStyleSheet(QStringLiteral("QLabel#gsResult { color: white; background: %1; border-radius: 6px; "
                                             "padding: 10px; }")
                                  .arg(w.gsFound() ? QStringLiteral("#2E9E4F") : QStringLiteral("#E07B00")));
        const bool shown = !w.gsResult().isEmpty();
        // isVisibleTo tells whether the block would show once the dialog does, so the test also
        // works in the constructor, where isVisible would be false. A second Seek with another
        // text finds the block already shown and returns here, leaving the height alone.
        if (resultBlock->isVisibleTo(this) == shown)
            return;
        resultBlock->setVisible(shown);
        WhatIfDialogs::fitHeight(this);
    };
    w.gsResult.onChange(this, refresh);
    w.gsFound.onChange(this, refresh);
    refresh();
}
