/*
 * Lets the user pick a source range, three fields and an aggregation, and asks the data tools to
 * build a pivot table. Each control writes its choice to DataToolState as it is made, so
 * createPivotTable is called without arguments. Editing the source range also refills the field
 * pickers, as the columns on offer depend on it. The outcome is read from ptMessage: a text keeps
 * the dialog open and is shown, an empty one closes it.
 */
#include "tools/PivotTableDialog.h"

#include "editor/EditorController.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

PivotTableDialog::PivotTableDialog(EditorController& editor, QWidget* parent)
    : ToolDialogFrame(tr("Create Pivot Table"), tr("Summarize and analyze data by grouping rows, columns, and values."),
                      12, 12, parent) {
    EditorState& state = editor.state();
    DataToolState& tools = state.dataTools;
    // Adds the section to the form and returns its layout, so the caller can put the control under
    // the caption and the optional hint.
    const auto section = [&](const QString& title, const QString& help) {
        auto* box = new QVBoxLayout;
        box->setSpacing(8);
        box->addWidget(caption(title, form()));
        if (!help.isEmpty())
            box->addWidget(hint(help, form()));
        formLayout()->addLayout(box);
        return box;
    };

    auto* source = new QLineEdit(form());
    source->setObjectName(QStringLiteral("ptSourceRange"));
    source->setPlaceholderText(tr("e.g. A1:D20"));
    source->setFont(dialogFont(12));
    source->setText(tools.ptSourceRange());
    section(tr("Source range"), {})->addWidget(source);

    QList<std::pair<QComboBox*, Observable<int>*>> fieldPickers;
    const auto fieldPicker = [&](const char* name, const QString& title, const QString& help,
                                 Observable<int>& target) {
        auto* combo = new QComboBox(form());
        combo->setObjectName(QString::fromLatin1(name));
        combo->setFont(dialogFont(12));
        // target refers to a member of DataToolState, not to a local, so the captured reference
        // stays good after the constructor returns.
        connect(combo, &QComboBox::activated, this, [&state, &target, combo](int index) {
            auto action = state.action();
            target = combo->itemData(index).toInt();
        });
        section(title, help)->addWidget(combo);
        fieldPickers.append({combo, &target});
    };
    fieldPicker("ptRowField", tr("Row field"), tr("Values in this column become row labels"), tools.ptRowField);
    fieldPicker("ptColField", tr("Column field"), tr("Values become column headers"), tools.ptColField);
    fieldPicker("ptValueField", tr("Value field"), tr("This column's values are aggregated"), tools.ptValueField);

    // The pickers list the source's columns by header; a stored column that
    // is not among them shows no choice and stays as it is.
    const auto fillPickers = [&editor, fieldPickers] {
        const QList<std::pair<int, QString>> choices = editor.dataTools().pivotColumnChoices();
        for (const auto& [combo, target] : fieldPickers) {
            combo->clear();
            for (const auto& [col, label] : choices)
                combo->addItem(label, col);
            // Needed even for -1, as adding to an empty box selects its first item. A stored
            // column 5 that is missing from the choices stays stored and shows again once they
            // include it.
            combo->setCurrentIndex(combo->findData((*target)()));
        }
    };
    fillPickers();
    connect(source, &QLineEdit::textEdited, this, [&state, &tools, fillPickers](const QString& text) {
        {
            // The inner block ends the action before the pickers are refilled from the new range.
            auto action = state.action();
            tools.ptSourceRange = text;
        }
        fillPickers();
    });

    auto* aggregation = new QComboBox(form());
    aggregation->setObjectName(QStringLiteral("ptAggregation"));
    aggregation->setFont(dialogFont(12));
    const std::pair<QString, AggregationType> kinds[] = {{tr("Sum"), AggregationType::Sum},
                                                         {tr("Count"), AggregationType::Count},
                                                         {tr("Average"), AggregationType::Average},
                                                         {tr("Min"), AggregationType::Min},
                                                         {tr("Max"), AggregationType::Max}};
    // The kind travels as an int in the item data and is cast back on a choice, so the items need
    // not follow the enum's order.
    for (const auto& [label, kind] : kinds)
        aggregation->addItem(label, int(kind));
    aggregation->setCurrentIndex(aggregation->findData(int(tools.ptAggregation())));
    connect(aggregation, &QComboBox::activated, this, [&state, &tools, aggregation](int index) {
        auto action = state.action();
        tools.ptAggregation = AggregationType(aggregation->itemData(index).toInt());
    });
    section(tr("Aggregation"), {})->addWidget(aggregation);
    formLayout()->addStretch(1);

    QPushButton* create = addConfirmButton(tr("Create"));
    connect(create, &QPushButton::clicked, this, [&editor, &state, &tools] {
        editor.dataTools().createPivotTable();
        if (!tools.ptMessage().isEmpty())
            return; // refused: the reason stays in view
        auto action = state.action();
        state.dialogs.presentedSheet = std::nullopt;
    });
    tools.ptMessage.onChange(this, [this, &tools] { setMessage(tools.ptMessage()); });
    // Shows a message that was set before the dialog was built.
    setMessage(tools.ptMessage());
}
