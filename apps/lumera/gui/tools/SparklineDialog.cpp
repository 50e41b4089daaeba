/*
 * Builds the form that picks a sparkline's type, data range and colour. Type clicks are written
 * straight to the editor's DataToolState, and the range field and swatches are handed the same
 * state to work on. Observers on that state bring the checked type button and the message line up
 * to date. Confirming runs insertSparkline, and the dialog closes when that returns true.
 */
#include "tools/SparklineDialog.h"

#include "dialogs/ColorSwatchButton.h"
#include "editor/EditorController.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The entries carry no "#", because the constructor uses each one bare in the swatch's object name
// and adds the "#" itself where it is wanted. The list is built on the first call and lives until
// the program ends, so the returned reference stays valid.
const QStringList& SparklineDialog::swatches() {
    static const QStringList colors = {QStringLiteral("4285F4"), QStringLiteral("EA4335"), QStringLiteral("34A853"),
                                       QStringLiteral("FBBC04"), QStringLiteral("FF6D01"), QStringLiteral("46BDC6"),
                                       QStringLiteral("9C27B0"), QStringLiteral("607D8B")};
    return colors;
}

SparklineDialog::SparklineDialog(EditorController& editor, QWidget* parent)
    : ToolDialogFrame(tr("Insert Sparkline"), tr("Add a small inline chart to visualize trends in a row of data."), 12,
                      14, parent) {
    EditorState& state = editor.state();
    DataToolState& tools = state.dataTools;

    formLayout()->addWidget(caption(tr("Sparkline Type"), form()));
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    // The group is exclusive by default, so checking one button unchecks the others. Button ids
    // are the SparklineType values, which lets refresh find a button from the stored type.
    auto* types = new QButtonGroup(this);
    const std::pair<QString, SparklineType> kinds[] = {
        {tr("Line"), SparklineType::Line}, {tr("Bar"), SparklineType::Bar}, {tr("Win/Loss"), SparklineType::WinLoss}};
    for (const auto& [label, kind] : kinds) {
        auto* button = new QPushButton(label, form());
        button->setObjectName(QStringLiteral("sparklineType%1").arg(int(kind)));
        button->setCheckable(true);
        button->setFont(dialogFont(12));
        types->addButton(button, int(kind));
        segments->addWidget(button, 1);
        connect(button, &QPushButton::clicked, this, [&state, &tools, kind] {
            auto action = state.action();
            tools.sparklineType = kind;
        });
    }
    formLayout()->addLayout(segments);
    formLayout()->addSpacing(12);

    formLayout()->addWidget(caption(tr("Data Range"), form()));
    QLineEdit* range = boundField("sparklineDataRange", tr("Data range (e.g. A1:E1)"), tools.sparklineDataRange, state,
                                  form());
    formLayout()->addWidget(range);
    range->setFocus(); // the range is what one types first
    QLabel* note =
        hint(tr("Select a range of numeric data. The sparkline will appear in the currently selected cell."), form());
    note->setContentsMargins(0, 4, 0, 0);
    formLayout()->addWidget(note);
    formLayout()->addSpacing(12);

    formLayout()->addWidget(caption(tr("Color"), form()));
    auto* swatchRow = new QHBoxLayout;
    swatchRow->setSpacing(12);
    for (const QString& hex : swatches()) {
        auto* swatch = new ColorSwatchButton(hex, QStringLiteral("#") + hex, tools.sparklineColor, state, form());
        swatch->setObjectName(QStringLiteral("swatch_") + hex);
        swatch->setSide(32);
        swatchRow->addWidget(swatch);
    }
    swatchRow->addStretch(1);
    formLayout()->addLayout(swatchRow);

    addConfirmButton(tr("Insert"));
    closeWhenConfirmed(state, [&editor] { return editor.dataTools().insertSparkline(); });
    // A type without a button makes button() return null, and the checked state then stays as it
    // was. setChecked does not emit clicked, so showing the stored type does not write it again.
    const auto refresh = [&tools, types] {
        if (QAbstractButton* b = types->button(int(tools.sparklineType())))
            b->setChecked(true);
    };
    tools.sparklineType.onChange(this, refresh);
    tools.sparklineMessage.onChange(this, [this, &tools] { setMessage(tools.sparklineMessage()); });
    // No button is checked when it is made, so this call marks the stored type.
    refresh();
}
