/*
 * Builds the subtotals form from the columns that the editor's data tool commands offer. The
 * constructor lays out the fixed controls and connects them to the shared DataToolState, then
 * rebuildColumns fills the grouping list and the column check boxes. User choices are written to
 * the state inside an action, and observers carry changes of the grouping column and the chosen
 * columns back to the controls. Confirming runs performSubtotals, and a false result leaves the
 * dialog open.
 */
#include "tools/SubtotalsDialog.h"

#include "editor/EditorController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

SubtotalsDialog::SubtotalsDialog(EditorController& editor, QWidget* parent)
    : ToolDialogFrame(tr("Subtotals"),
                      tr("Insert summary rows that calculate totals, averages, or counts for grouped data."), 16, 12,
                      parent),
      m_editor(editor), m_groupBy(new QComboBox(form())), m_columns(new QWidget), m_columnRows(new QVBoxLayout(m_columns)) {
    EditorState& state = editor.state();
    DataToolState& tools = state.dataTools;
    // The caption and its control share a box with a gap of 8, while the form's own spacing of 16
    // separates one section from the next.
    const auto section = [&](const QString& title, QWidget* control) {
        auto* box = new QVBoxLayout;
        box->setSpacing(8);
        box->addWidget(caption(title, form()));
        box->addWidget(control);
        formLayout()->addLayout(box);
    };

    m_groupBy->setObjectName(QStringLiteral("stGroupByCol"));
    m_groupBy->setFont(dialogFont(12));
    // activated comes from a user's choice, not from setCurrentIndex or clear, so code can refill
    // or reselect the list without storing anything. The stored value is the item's column number,
    // not its row: with columns 2, 3 and 4 listed, picking the second row (index 1) stores 3.
    connect(m_groupBy, &QComboBox::activated, this, [this, &state, &tools](int index) {
        auto action = state.action();
        tools.stGroupByCol = m_groupBy->itemData(index).toInt();
    });
    section(tr("At each change in"), m_groupBy);

    auto* function = new QComboBox(form());
    function->setObjectName(QStringLiteral("stFunction"));
    function->setFont(dialogFont(12));
    for (AggregationType kind : {AggregationType::Sum, AggregationType::Count, AggregationType::Average,
                                 AggregationType::Min, AggregationType::Max})
        function->addItem(aggregationTypeRaw.rawValue(kind), int(kind));
    // The enum value travels as item data, so the order of the list is free to change. A stored
    // function outside the five gives -1 here, which leaves the box without a selection.
    function->setCurrentIndex(function->findData(int(tools.stFunction())));
    connect(function, &QComboBox::activated, this, [&state, &tools, function](int index) {
        auto action = state.action();
        tools.stFunction = AggregationType(function->itemData(index).toInt());
    });
    section(tr("Use function"), function);

    auto* scroll = new QScrollArea(form());
    scroll->setObjectName(QStringLiteral("stColumnList"));
    // m_columns was made without a parent; the scroll area takes ownership of it here. Its layout
    // already exists by now, which setWidget needs in order to show rows added later.
    scroll->setWidget(m_columns);
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(150);
    m_columnRows->setContentsMargins(0, 0, 0, 0);
    m_columnRows->setSpacing(0);
    section(tr("Add subtotal to"), scroll);

    // Summaries always go below their data, and a run replaces the summary
    // rows of an earlier one: the two choices are shown as they stand.
    auto* replace = new QCheckBox(tr("Replace current subtotals"), form());
    replace->setObjectName(QStringLiteral("stReplace"));
    replace->setChecked(true);
    replace->setEnabled(false);
    auto* below = new QCheckBox(tr("Summary below data"), form());
    below->setObjectName(QStringLiteral("stBelow"));
    below->setChecked(true);
    below->setEnabled(false);
    for (QCheckBox* box : {replace, below}) {
        box->setFont(dialogFont(12));
        formLayout()->addWidget(box);
    }

    auto* note = new QLabel(tr("Data will be sorted by the selected column before subtotals are inserted."), form());
    note->setObjectName(QStringLiteral("stNote"));
    note->setFont(dialogFont(10));
    note->setWordWrap(true);
    note->setContentsMargins(8, 8, 8, 8);
    note->setStyleSheet(QStringLiteral("QLabel#stNote { background: palette(alternate-base); border-radius: 4px; }"));
    formLayout()->addWidget(note);
    formLayout()->addStretch(1);

    addConfirmButton(tr("OK"));
    closeWhenConfirmed(state, [&editor] { return editor.dataTools().performSubtotals(); });
    tools.stMessage.onChange(this, [this, &tools] { setMessage(tools.stMessage()); });
    // If the stored column is not in the list, findData returns -1 and the box shows no selection.
    tools.stGroupByCol.onChange(this, [this, &tools] { m_groupBy->setCurrentIndex(m_groupBy->findData(tools.stGroupByCol())); });
    tools.stSubtotalCols.onChange(this, [this, &tools] {
        for (QCheckBox* box : m_columns->findChildren<QCheckBox*>()) {
            // Without the blocker, setChecked would emit toggled, and its handler would store the
            // set again from inside the notification of its own change.
            const QSignalBlocker block(box);
            box->setChecked(tools.stSubtotalCols().contains(box->property("column").toInt()));
        }
    });
    rebuildColumns();
}

// Runs at the end of the constructor, once the scroll area holds m_columns. The grouping list is
// cleared first, whereas the check boxes are appended to m_columnRows.
void SubtotalsDialog::rebuildColumns() {
    EditorState& state = m_editor.state();
    DataToolState& tools = state.dataTools;
    DataToolCommands& commands = m_editor.dataTools();
    const QList<int> columns = commands.subtotalColumns();
    m_groupBy->clear();
    for (int col : columns)
        m_groupBy->addItem(commands.subtotalColumnName(col), col);
    m_groupBy->setCurrentIndex(m_groupBy->findData(tools.stGroupByCol()));
    for (int col : columns) {
        auto* box = new QCheckBox(commands.subtotalColumnName(col), m_columns);
        box->setObjectName(QStringLiteral("stColumn%1").arg(col));
        box->setProperty("column", col);
        box->setFont(dialogFont(12));
        box->setContentsMargins(10, 10, 10, 10);
        box->setAutoFillBackground(true);
        // Stripes count from the first listed column, so that one gets the Base colour wherever
        // the data starts: for columns 3, 4 and 5 the differences 0, 1 and 2 give Base,
        // AlternateBase, Base.
        box->setBackgroundRole((col - columns.front()) % 2 == 0 ? QPalette::Base : QPalette::AlternateBase);
        // Set before toggled is connected, so showing the stored choice does not write to the
        // state.
        box->setChecked(tools.stSubtotalCols().contains(col));
        connect(box, &QCheckBox::toggled, this, [&state, &tools, col](bool on) {
            // The handler changes a copy and assigns the whole set back, so observers get one
            // change per click. With {2, 3} stored, unchecking column 3 stores {2}.
            QSet<int> chosen = tools.stSubtotalCols();
            if (on)
                chosen.insert(col);
            else
                chosen.remove(col);
            auto action = state.action();
            tools.stSubtotalCols = chosen;
        });
        m_columnRows->addWidget(box);
    }
    // Keeps the rows together at the top when they do not fill the scroll area.
    m_columnRows->addStretch(1);
}
