/*
 * Collects the options for splitting a column and shows a preview of the result. Each option
 * handler first stores its value in the shared DataToolState, then calls
 * updateTextToColumnsPreview. When ttcPreviewRows changes, its observer calls showPreview, which
 * refills the table. A separate refresh keeps the delimiter box and the custom field in step with
 * the stored delimiter. Confirming runs performTextToColumns and closes the dialog if that returns
 * true.
 */
#include "tools/TextToColumnsDialog.h"

#include "editor/EditorController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TextToColumnsDialog::TextToColumnsDialog(EditorController& editor, QWidget* parent)
    : ToolDialogFrame(tr("Text to Columns"), tr("Split cell content into separate columns using a delimiter."), 16, 16,
                      parent),
      m_editor(editor), m_previewSection(new QWidget(form())), m_table(new QTableWidget(m_previewSection)) {
    EditorState& state = editor.state();
    DataToolState& tools = state.dataTools;

    auto* delimiterSection = new QVBoxLayout;
    delimiterSection->setSpacing(8);
    delimiterSection->addWidget(caption(tr("Delimiter"), form()));
    auto* delimiter = new QComboBox(form());
    delimiter->setObjectName(QStringLiteral("ttcDelimiter"));
    delimiter->setFont(dialogFont(12));
    // Each tag is the delimiter itself, except CUSTOM, which refresh compares with to decide
    // whether the typed-in field is visible. Only the labels are translated, so the stored value
    // does not depend on the language.
    const std::pair<QString, QString> choices[] = {
        {tr("Comma"), QStringLiteral(",")},     {tr("Tab"), QStringLiteral("\t")},
        {tr("Semicolon"), QStringLiteral(";")}, {tr("Space"), QStringLiteral(" ")},
        {tr("Pipe"), QStringLiteral("|")},      {tr("Custom"), QStringLiteral("CUSTOM")}};
    for (const auto& [label, tag] : choices)
        delimiter->addItem(label, tag);
    connect(delimiter, &QComboBox::activated, this, [&editor, &state, &tools, delimiter](int index) {
        {
            // The inner block ends the action before the preview is updated, so the new delimiter
            // is stored and the action is over by then. The two handlers below follow the same
            // order.
            auto action = state.action();
            tools.ttcDelimiter = delimiter->itemData(index).toString();
        }
        editor.dataTools().updateTextToColumnsPreview();
    });
    delimiterSection->addWidget(delimiter);
    auto* custom = new QLineEdit(form());
    custom->setObjectName(QStringLiteral("ttcCustomDelimiter"));
    custom->setPlaceholderText(tr("Enter delimiter"));
    custom->setFont(dialogFont(12));
    custom->setText(tools.ttcCustomDelimiter());
    // textEdited reports typing but not setText, so filling in the stored text does not trigger a
    // preview update.
    connect(custom, &QLineEdit::textEdited, this, [&editor, &state, &tools](const QString& text) {
        {
            auto action = state.action();
            tools.ttcCustomDelimiter = text;
        }
        editor.dataTools().updateTextToColumnsPreview();
    });
    delimiterSection->addSpacing(4);
    delimiterSection->addWidget(custom);
    formLayout()->addLayout(delimiterSection);

    auto* optionSection = new QVBoxLayout;
    optionSection->setSpacing(12);
    auto* consecutive = new QCheckBox(tr("Treat consecutive delimiters as one"), form());
    consecutive->setObjectName(QStringLiteral("ttcConsecutiveAsOne"));
    consecutive->setFont(dialogFont(12));
    // Set before the connection below, so opening the dialog neither stores the option again nor
    // updates the preview.
    consecutive->setChecked(tools.ttcConsecutiveAsOne());
    connect(consecutive, &QCheckBox::toggled, this, [&editor, &state, &tools](bool on) {
        {
            auto action = state.action();
            tools.ttcConsecutiveAsOne = on;
        }
        editor.dataTools().updateTextToColumnsPreview();
    });
    optionSection->addWidget(consecutive);
    auto* note = new QLabel(
        tr("The selected column will be split. Data in adjacent columns may be overwritten. Cells holding a formula "
           "are left as they are."),
        form());
    note->setObjectName(QStringLiteral("ttcNote"));
    note->setFont(dialogFont(10));
    note->setWordWrap(true);
    note->setContentsMargins(8, 8, 8, 8);
    note->setStyleSheet(QStringLiteral("QLabel#ttcNote { background: palette(alternate-base); border-radius: 4px; }"));
    optionSection->addWidget(note);
    formLayout()->addLayout(optionSection);

    // Caption and table both live in m_previewSection, so showPreview can hide or show them with
    // one call.
    auto* previewLayout = new QVBoxLayout(m_previewSection);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(8);
    previewLayout->addWidget(caption(tr("Preview"), m_previewSection));
    m_table->setObjectName(QStringLiteral("ttcPreview"));
    m_table->setFont(dialogFont(11));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setAlternatingRowColors(true);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setFont(dialogFont(10, QFont::DemiBold));
    m_table->horizontalHeader()->setDefaultSectionSize(92);
    // The minimum equals the default width, so columns are not squeezed below 92; a wide preview
    // scrolls sideways instead.
    m_table->horizontalHeader()->setMinimumSectionSize(92);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_table->setMaximumHeight(140);
    previewLayout->addWidget(m_table);
    formLayout()->addWidget(m_previewSection);
    formLayout()->addStretch(1);

    addConfirmButton(tr("Apply"));
    closeWhenConfirmed(state, [&editor] { return editor.dataTools().performTextToColumns(); });

    const auto refresh = [&tools, delimiter, custom] {
        // findData returns -1 for a stored delimiter that has no entry, and max turns that into
        // index 0, Comma. The stored value itself is left alone, since setCurrentIndex does not
        // emit activated.
        delimiter->setCurrentIndex(std::max(0, delimiter->findData(tools.ttcDelimiter())));
        custom->setVisible(tools.ttcDelimiter() == u"CUSTOM");
    };
    tools.ttcDelimiter.onChange(this, refresh);
    tools.ttcPreviewRows.onChange(this, [this] { showPreview(); });
    tools.ttcMessage.onChange(this, [this, &tools] { setMessage(tools.ttcMessage()); });
    refresh();
    // Shows the rows already in the state at opening, or hides the section if there are none.
    showPreview();
}

// Rebuilds the whole table from ttcPreviewRows and reads nothing from the controls. With no rows
// the section is hidden and the table ends up with no rows or columns.
void TextToColumnsDialog::showPreview() {
    const QList<QStringList> rows = m_editor.state().dataTools.ttcPreviewRows();
    m_previewSection->setVisible(!rows.isEmpty());
    // The widest row sets the column count: rows of 2 and 3 parts give 3 columns, and the shorter
    // row's last cell gets no item.
    int columns = 0;
    for (const QStringList& parts : rows)
        columns = std::max(columns, int(parts.size()));
    // clear deletes the old items and headers but keeps the table's dimensions, so both counts are
    // set afterwards.
    m_table->clear();
    m_table->setRowCount(int(rows.size()));
    m_table->setColumnCount(columns);
    // The parts land in the source column and those to its right: label them so.
    const OptionalAddress source = m_editor.state().selection.selectedCell();
    // With the selected cell in column 2 and three preview columns, the headers are the letters
    // for 2, 3 and 4. Without a selected cell they start at column 0.
    const int first = source ? source->col : 0;
    QStringList headers;
    for (int c = 0; c < columns; ++c)
        headers.append(LumeraDocument::columnLetter(first + c));
    // Labels go only to columns that exist, so this has to follow setColumnCount.
    m_table->setHorizontalHeaderLabels(headers);
    // The table takes ownership of each item, and the next clear deletes it.
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            m_table->setItem(r, c, new QTableWidgetItem(rows[r][c]));
}
