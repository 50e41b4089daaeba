/*
 * Lets the user pick the columns that decide which rows are duplicates, and starts the removal.
 * Controls write to the shared DataToolState, whose change callbacks bring the count, the ticks,
 * the result line and the Remove button back in line. A change of the header switch, the expansion
 * or the document rebuilds the column rows before the refresh, which works on the boxes that
 * exist. The removal itself runs in the editor's data tools.
 */
#include "tools/RemoveDuplicatesDialog.h"

#include "editor/EditorController.h"
#include "tools/ToolInput.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

// m_columns is declared before m_columnRows, so the widget exists when the layout is created on
// it. The handlers below keep references to the editor and its state, so both must outlive the
// dialog.
RemoveDuplicatesDialog::RemoveDuplicatesDialog(EditorController& editor, QWidget* parent)
    : ToolDialogFrame(tr("Remove Duplicates"), tr("Delete rows with duplicate values in the selected columns."), 16,
                      16, parent),
      m_editor(editor), m_columns(new QWidget), m_columnRows(new QVBoxLayout(m_columns)) {
    EditorState& state = editor.state();
    DataToolState& tools = state.dataTools;

    auto* headers = new QCheckBox(tr("My data has headers"), form());
    headers->setObjectName(QStringLiteral("rdHasHeaders"));
    headers->setFont(dialogFont(12));
    headers->setChecked(tools.rdHasHeaders());
    // Connected after the opening value is set, so that setChecked above does not write back to
    // the state.
    connect(headers, &QCheckBox::toggled, this, [&state, &tools](bool on) {
        auto action = state.action();
        tools.rdHasHeaders = on;
    });
    formLayout()->addWidget(headers);

    // Data beside the selected cells: the user says whether the rows of the
    // whole block go, or only the selected cells change.
    if (editor.dataTools().removeDuplicatesAsksToExpand()) {
        auto* ask = new QFrame(form());
        ask->setObjectName(QStringLiteral("rdExpandQuestion"));
        auto* askLines = new QVBoxLayout(ask);
        askLines->setContentsMargins(0, 0, 0, 0);
        askLines->setSpacing(4);
        QLabel* question = caption(tr("There is data next to the selected cells."), ask);
        question->setWordWrap(true);
        askLines->addWidget(question);
        // Without a stored block the label gets an empty rectangle instead of reading an empty
        // optional.
        const QRect block = tools.rdBlock().value_or(QRect());
        auto* expand = new QRadioButton(tr("Expand the selection to %1").arg(ToolInput::rangeText(block)), ask);
        expand->setObjectName(QStringLiteral("rdExpand"));
        auto* keep =
            new QRadioButton(tr("Continue with the selected cells (%1)").arg(ToolInput::rangeText(tools.rdSelection())), ask);
        keep->setObjectName(QStringLiteral("rdKeepSelection"));
        for (QRadioButton* b : {expand, keep}) {
            b->setFont(dialogFont(12));
            askLines->addWidget(b);
        }
        expand->setChecked(tools.rdExpand());
        keep->setChecked(!tools.rdExpand());
        // The two buttons share a parent, so Qt unticks one when the other is ticked. Choosing
        // "Continue" arrives here as false, and one connection covers both answers.
        connect(expand, &QRadioButton::toggled, this, [&editor](bool on) {
            editor.dataTools().setRemoveDuplicatesExpanded(on);
        });
        formLayout()->addWidget(ask);
    }

    auto* group = new QVBoxLayout;
    group->setSpacing(8);
    group->addWidget(caption(tr("Select columns to check"), form()));
    auto* scroll = new QScrollArea(form());
    scroll->setObjectName(QStringLiteral("rdColumnList"));
    scroll->setWidget(m_columns);
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(150);
    m_columnRows->setContentsMargins(0, 0, 0, 0);
    m_columnRows->setSpacing(0);
    group->addWidget(scroll);
    QLabel* count = hint(QString(), form());
    count->setObjectName(QStringLiteral("rdCount"));
    count->setContentsMargins(0, 4, 0, 0);
    group->addWidget(count);
    formLayout()->addLayout(group);

    // Removed rows come back with Undo, so the note says that rather than a warning.
    auto* note = new QFrame(form());
    note->setObjectName(QStringLiteral("rdNote"));
    note->setStyleSheet(QStringLiteral("QFrame#rdNote { background: rgba(128,128,128,28); border-radius: 4px; }"));
    auto* noteLine = new QHBoxLayout(note);
    noteLine->setContentsMargins(10, 10, 10, 10);
    noteLine->setSpacing(8);
    auto* icon = new QLabel(note);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(14, 14));
    noteLine->addWidget(icon);
    auto* noteText = new QLabel(tr("Duplicates are taken out of these cells only; the cells below them move up. Edit > Undo brings them back."), note);
    noteText->setFont(dialogFont(10));
    noteText->setWordWrap(true);
    noteLine->addWidget(noteText, 1);
    formLayout()->addWidget(note);

    QLabel* result = hint(QString(), form());
    result->setObjectName(QStringLiteral("rdResult"));
    result->setFont(dialogFont(11));
    formLayout()->addWidget(result);
    formLayout()->addStretch(1);

    // Each leading button goes in front of the last: Select All ends up first.
    QPushButton* deselectAll = addLeadingButton(tr("Deselect All"));
    QPushButton* selectAll = addLeadingButton(tr("Select All"));
    selectAll->setObjectName(QStringLiteral("rdSelectAll"));
    deselectAll->setObjectName(QStringLiteral("rdDeselectAll"));
    // Asks for the columns at the click, so the set matches the range in use then. Assigning it
    // triggers refresh, which ticks the boxes.
    connect(selectAll, &QPushButton::clicked, this, [&editor, &state, &tools] {
        const QList<int> columns = editor.dataTools().removeDuplicatesColumns();
        const QSet<int> all(columns.cbegin(), columns.cend());
        auto action = state.action();
        tools.rdSelectedColumns = all;
    });
    connect(deselectAll, &QPushButton::clicked, this, [&state, &tools] {
        auto action = state.action();
        tools.rdSelectedColumns = QSet<int>();
    });
    QPushButton* remove = addConfirmButton(tr("Remove"));
    connect(remove, &QPushButton::clicked, this, [&editor] { editor.dataTools().performRemoveDuplicates(); });

    // Copies the state to the widgets. With no column chosen it shows "0 columns selected" and
    // disables Remove; with one it uses the singular text and enables it.
    const auto refresh = [this, &tools, count, result, remove] {
        const int n = int(tools.rdSelectedColumns().size());
        count->setText(n == 1 ? tr("1 column selected") : tr("%1 columns selected").arg(n));
        remove->setEnabled(n > 0);
        result->setText(tools.rdResultMessage());
        result->setVisible(!tools.rdResultMessage().isEmpty());
        const QSet<int> chosen = tools.rdSelectedColumns();
        for (QCheckBox* box : m_columns->findChildren<QCheckBox*>()) {
            // Without the blocker setChecked would emit toggled, whose handler writes the set and
            // so calls refresh again from inside this loop.
            const QSignalBlocker block(box);
            box->setChecked(chosen.contains(box->property("column").toInt()));
        }
    };
    tools.rdSelectedColumns.onChange(this, refresh);
    tools.rdResultMessage.onChange(this, refresh);
    tools.rdHasHeaders.onChange(this, [this, refresh] {
        rebuildColumns();
        refresh();
    });
    tools.rdExpand.onChange(this, [this, refresh] {
        rebuildColumns();
        refresh();
    });
    connect(&editor.binding(), &DocumentBinding::changed, this, [this, refresh] {
        rebuildColumns();
        refresh();
    });
    rebuildColumns();
    refresh();
}

// Replaces the rows with boxes for the columns the data tools report now, named afresh and ticked
// from the chosen set. The chosen set itself is left as it is.
void RemoveDuplicatesDialog::rebuildColumns() {
    EditorState& state = m_editor.state();
    DataToolState& tools = state.dataTools;
    while (QLayoutItem* item = m_columnRows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // takeAt gives up only the layout item, so the widget needs its own removal. It is
            // hidden now because it stays a child of m_columns until the event loop deletes it.
            // The closing stretch has no widget and skips this.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (const int col : m_editor.dataTools().removeDuplicatesColumns()) {
        auto* box = new QCheckBox(m_editor.dataTools().removeDuplicatesColumnName(col), m_columns);
        box->setObjectName(QStringLiteral("rdColumn%1").arg(col));
        box->setProperty("column", col);
        box->setFont(dialogFont(12));
        box->setContentsMargins(10, 10, 10, 10);
        box->setAutoFillBackground(true);
        // Shades go by column number, not by place in the list: 4 gets Base, 5 AlternateBase. The
        // role is painted because the box fills its background.
        box->setBackgroundRole(col % 2 == 0 ? QPalette::Base : QPalette::AlternateBase);
        box->setChecked(tools.rdSelectedColumns().contains(col));
        connect(box, &QCheckBox::toggled, this, [&state, &tools, col](bool on) {
            // Changes a copy and assigns it whole, so the observable sees one write: with {2, 3}
            // chosen, ticking 5 stores {2, 3, 5}, and refresh then counts 3 columns.
            QSet<int> chosen = tools.rdSelectedColumns();
            if (on)
                chosen.insert(col);
            else
                chosen.remove(col);
            auto action = state.action();
            tools.rdSelectedColumns = chosen;
        });
        m_columnRows->addWidget(box);
    }
    // Takes up spare height so that a few rows stay at the top. The loop above removed the
    // previous stretch along with the rows.
    m_columnRows->addStretch(1);
}
