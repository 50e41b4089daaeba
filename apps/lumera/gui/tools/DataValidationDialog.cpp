/*
 * Builds the validation form over the editor's data tool state and shows only the inputs that suit
 * the chosen kind. User choices are written to the state, and one refresh function carries the
 * kind and the error style from there back to the widgets, so a click and a change made elsewhere
 * end in the same display. Text fields are bound to their state values one by one through
 * boundField. Confirming runs applyDataValidation, whose message reaches the form through
 * dvMessage.
 */
#include "tools/DataValidationDialog.h"

#include "editor/EditorController.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

DataValidationDialog::DataValidationDialog(EditorController& editor, QWidget* parent)
    : ToolDialogFrame(tr("Data Validation"), tr("Set rules that restrict what data can be entered into selected cells."),
                      16, 12, parent) {
    EditorState& state = editor.state();
    DataToolState& tools = state.dataTools;
    // Fills in the state argument that is the same for all fields of this form. It captures by
    // reference and is used only while the constructor runs.
    const auto field = [&](const char* name, const QString& placeholder, Observable<QString>& target,
                           QWidget* parentWidget) { return boundField(name, placeholder, target, state, parentWidget); };

    // The kind with its items or bounds, on a panel of its own.
    auto* kindPanel = new QFrame(form());
    kindPanel->setObjectName(QStringLiteral("dvKindPanel"));
    // The selector names this one object, so the background and the rounded corners do not spread
    // to the widgets inside the panel.
    kindPanel->setStyleSheet(QStringLiteral("QFrame#dvKindPanel { background: palette(alternate-base); border-radius: 8px; }"));
    auto* kind = new QVBoxLayout(kindPanel);
    kind->setContentsMargins(12, 12, 12, 12);
    kind->setSpacing(12);
    auto* allow = new QVBoxLayout;
    allow->setSpacing(8);
    allow->addWidget(caption(tr("Allow"), kindPanel));
    auto* type = new QComboBox(kindPanel);
    type->setObjectName(QStringLiteral("dvType"));
    type->setFont(dialogFont(12));
    // Each label is translated for display, while the tag beside it is what the state stores and
    // refresh compares, so the logic does not depend on the language.
    const std::pair<QString, const char*> kinds[] = {{tr("Any Value"), "any"},
                                                     {tr("List"), "list"},
                                                     {tr("Whole Number"), "wholeNumber"},
                                                     {tr("Decimal"), "decimal"},
                                                     {tr("Text Length"), "textLength"},
                                                     {tr("Date"), "date"}};
    for (const auto& [label, tag] : kinds)
        type->addItem(label, QString::fromLatin1(tag));
    // activated is not sent for setCurrentIndex, so refresh can move the selection without writing
    // to the state again.
    connect(type, &QComboBox::activated, this, [&state, &tools, type](int index) {
        auto action = state.action();
        tools.dvType = type->itemData(index).toString();
    });
    allow->addWidget(type);
    kind->addLayout(allow);

    // A container of its own lets refresh hide the caption, the field and the hint together; the
    // range rows below are grouped for the same reason.
    auto* listRows = new QWidget(kindPanel);
    auto* list = new QVBoxLayout(listRows);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(8);
    list->addWidget(caption(tr("List items"), listRows));
    list->addWidget(field("dvListValues", tr("Comma-separated"), tools.dvListValues, listRows));
    list->addWidget(hint(tr("Enter comma-separated values. A dropdown will appear in the cell."), listRows));
    kind->addWidget(listRows);

    auto* rangeRows = new QWidget(kindPanel);
    auto* range = new QVBoxLayout(rangeRows);
    range->setContentsMargins(0, 0, 0, 0);
    range->setSpacing(8);
    range->addWidget(caption(tr("Range"), rangeRows));
    auto* bounds = new QHBoxLayout;
    bounds->setSpacing(8);
    // Makes one column with a small title over its field. Whole number, decimal and text length
    // share these two bounds, so switching between those kinds keeps what was typed.
    const auto bound = [&](const QString& label, const char* name, Observable<QString>& target) {
        auto* column = new QVBoxLayout;
        column->setSpacing(4);
        QLabel* title = hint(label, rangeRows);
        title->setFont(dialogFont(11));
        column->addWidget(title);
        column->addWidget(field(name, QString(), target, rangeRows));
        bounds->addLayout(column);
    };
    bound(tr("Minimum"), "dvMin", tools.dvMin);
    bound(tr("Maximum"), "dvMax", tools.dvMax);
    range->addLayout(bounds);
    range->addWidget(hint(tr("Only values within this range will be accepted."), rangeRows));
    kind->addWidget(rangeRows);

    // Every rule made here offers its drop-down; the box says so and cannot change it.
    auto* dropdown = new QCheckBox(tr("Show dropdown in cell"), kindPanel);
    dropdown->setObjectName(QStringLiteral("dvShowDropdown"));
    dropdown->setFont(dialogFont(12));
    dropdown->setChecked(true);
    dropdown->setEnabled(false);
    kind->addWidget(dropdown);
    formLayout()->addWidget(kindPanel);

    auto* messages = new QVBoxLayout;
    messages->setSpacing(8);
    messages->addWidget(caption(tr("Messages"), form()));
    messages->addWidget(field("dvInputMessage", tr("Input message"), tools.dvInputMessage, form()));
    messages->addWidget(field("dvErrorMessage", tr("Error message"), tools.dvErrorMessage, form()));
    formLayout()->addLayout(messages);

    auto* styleSection = new QVBoxLayout;
    styleSection->setSpacing(8);
    styleSection->addWidget(caption(tr("Error style"), form()));
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    // The group makes the three buttons exclusive but does not own them: they are children of the
    // form, the group is a child of the dialog.
    auto* styles = new QButtonGroup(this);
    styles->setExclusive(true);
    for (const QString& tag : {QStringLiteral("Stop"), QStringLiteral("Warning"), QStringLiteral("Information")}) {
        auto* button = new QPushButton(tr(qPrintable(tag)), form());
        button->setObjectName(QStringLiteral("dvErrorStyle") + tag);
        button->setCheckable(true);
        button->setFont(dialogFont(12));
        // The visible text goes through tr, so the untranslated tag is kept as a property for
        // refresh to match against the state.
        button->setProperty("tag", tag);
        styles->addButton(button);
        segments->addWidget(button, 1);
        connect(button, &QPushButton::clicked, this, [&state, &tools, tag] {
            auto action = state.action();
            tools.dvErrorStyle = tag;
        });
    }
    styleSection->addLayout(segments);
    formLayout()->addLayout(styleSection);
    formLayout()->addStretch(1);

    addConfirmButton(tr("Apply"));
    // The callback hands the result of applyDataValidation to closeWhenConfirmed, so nothing here
    // closes the dialog itself.
    closeWhenConfirmed(state, [&editor] { return editor.dataTools().applyDataValidation(); });

    // Sets the widgets from the state, whichever of the two values changed. For "wholeNumber" the
    // bounds appear while the list rows and the drop-down box are hidden; "any" and "date" hide
    // all three.
    const auto refresh = [&tools, type, listRows, rangeRows, dropdown, styles] {
        const QString tag = tools.dvType();
        type->setCurrentIndex(type->findData(tag));
        listRows->setVisible(tag == u"list");
        dropdown->setVisible(tag == u"list");
        rangeRows->setVisible(tag == u"wholeNumber" || tag == u"decimal" || tag == u"textLength");
        // In an exclusive group Qt ignores unchecking the button that is checked; checking another
        // one is what releases it. Going from Stop to Information, Stop stays checked until the
        // loop reaches Information.
        for (QAbstractButton* b : styles->buttons())
            b->setChecked(b->property("tag").toString() == tools.dvErrorStyle());
    };
    tools.dvType.onChange(this, refresh);
    tools.dvErrorStyle.onChange(this, refresh);
    tools.dvMessage.onChange(this, [this, &tools] { setMessage(tools.dvMessage()); });
    // The state may already hold values from an earlier opening, so the form and the message are
    // brought in line once before any change arrives.
    refresh();
    setMessage(tools.dvMessage());
}
