/*
 * Builds the consolidation form and ties it to the editor's data tool state. The function,
 * destination and range controls read their start values from that state, and user edits go back
 * to it inside an action opened just before the write. In the other direction, change callbacks
 * bring in the tool's message and the list of ranges. Adding or removing a range edits just the
 * stored list; the visible rows follow when its length no longer matches theirs. A successful
 * consolidation clears the presented sheet, while a refused one leaves the form as it is.
 */
#include "tools/DataConsolidationDialog.h"

#include "editor/EditorController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

DataConsolidationDialog::DataConsolidationDialog(EditorController& editor, QWidget* parent)
    : ToolDialogFrame(tr("Data Consolidation"),
                      tr("Combine data from multiple ranges into a single summary using a function."), 16, 16, parent),
      m_editor(editor), m_rangeList(new QWidget(form())), m_rangeRows(new QVBoxLayout(m_rangeList)) {
    EditorState& state = editor.state();
    DataToolState& tools = state.dataTools;
    const auto section = [&] {
        auto* box = new QVBoxLayout;
        box->setSpacing(8);
        formLayout()->addLayout(box);
        return box;
    };

    QVBoxLayout* functionSection = section();
    functionSection->addWidget(caption(tr("Function"), form()));
    auto* function = new QComboBox(form());
    function->setObjectName(QStringLiteral("dcFunction"));
    for (const char* name : {"SUM", "COUNT", "AVERAGE", "MIN", "MAX"})
        function->addItem(QString::fromLatin1(name), QString::fromLatin1(name));
    // findData gives -1 for a stored name that is not among the items, and max turns that into
    // index 0, so SUM is shown.
    function->setCurrentIndex(std::max(0, function->findData(tools.dcFunction())));
    // activated fires on the user's choice, not on setCurrentIndex, so showing the stored function
    // above never writes it back.
    connect(function, &QComboBox::activated, this, [&state, &tools, function](int index) {
        auto action = state.action();
        tools.dcFunction = function->itemData(index).toString();
    });
    functionSection->addWidget(function);

    QVBoxLayout* rangesSection = section();
    auto* rangesHead = new QVBoxLayout;
    rangesHead->setSpacing(2);
    rangesHead->addWidget(caption(tr("Source ranges"), form()));
    rangesHead->addWidget(
        hint(tr("Enter cell ranges from this sheet (e.g. A1:C10). Each range should have the same structure."),
             form()));
    rangesSection->addLayout(rangesHead);
    m_rangeRows->setContentsMargins(0, 0, 0, 0);
    m_rangeRows->setSpacing(8);
    rangesSection->addWidget(m_rangeList);
    auto* addRange = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogNewFolder), tr("Add Range"), form());
    // The theme's icon wins where it exists; the style's standard icon set in the constructor call
    // is the fallback.
    addRange->setIcon(QIcon::fromTheme(QStringLiteral("list-add"), addRange->icon()));
    addRange->setObjectName(QStringLiteral("dcAddRange"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Return in a field
    // could then add a range.
    addRange->setAutoDefault(false);
    addRange->setFont(dialogFont(12));
    connect(addRange, &QPushButton::clicked, this, [&state, &tools] {
        auto action = state.action();
        // Works on a copy and assigns the whole list back, since the assignment is what the
        // dcRanges callback below reacts to. The new range is an empty string, which shows up as a
        // blank row.
        QStringList ranges = tools.dcRanges();
        ranges.append(QString());
        tools.dcRanges = ranges;
    });
    rangesSection->addWidget(addRange, 0, Qt::AlignLeft);

    // The label switches keep no setting: they are shown off and cannot be ticked.
    QVBoxLayout* labelsSection = section();
    labelsSection->addWidget(caption(tr("Labels"), form()));
    for (const QString& text : {tr("Use labels in top row"), tr("Use labels in left column")}) {
        auto* box = new QCheckBox(text, form());
        box->setFont(dialogFont(11));
        box->setEnabled(false);
        labelsSection->addWidget(box);
    }

    QVBoxLayout* destinationSection = section();
    auto* destinationHead = new QVBoxLayout;
    destinationHead->setSpacing(2);
    destinationHead->addWidget(caption(tr("Destination"), form()));
    destinationHead->addWidget(hint(tr("The consolidated results will be placed starting at this cell."), form()));
    destinationSection->addLayout(destinationHead);
    auto* destination = new QLineEdit(form());
    destination->setObjectName(QStringLiteral("dcDestination"));
    destination->setPlaceholderText(tr("e.g. E1"));
    destination->setFont(dialogFont(12));
    destination->setText(tools.dcDestination());
    // textEdited reports typing but not setText, so filling in the stored destination causes no
    // write.
    connect(destination, &QLineEdit::textEdited, this, [&state, &tools](const QString& text) {
        auto action = state.action();
        tools.dcDestination = text;
    });
    destinationSection->addWidget(destination);
    formLayout()->addStretch(1);

    QPushButton* consolidate = addConfirmButton(tr("Consolidate"));
    connect(consolidate, &QPushButton::clicked, this, [&editor, &state] {
        if (!editor.dataTools().performConsolidation())
            return; // refused: the reason stays in view
        auto action = state.action();
        state.dialogs.presentedSheet = std::nullopt;
    });
    tools.dcMessage.onChange(this, [this, &tools] { setMessage(tools.dcMessage()); });
    // Typing in a row changes a text but not the count, so the rows stay and the field keeps its
    // focus and cursor. With three ranges, editing the second compares 3 with 3 and does nothing,
    // while Add Range compares 3 with 4 and rebuilds.
    tools.dcRanges.onChange(this, [this, &tools] {
        if (m_rangeRows->count() != tools.dcRanges().size())
            rebuildRanges();
    });
    rebuildRanges();
}

// Throws away the present rows and makes one per stored range. The handlers capture the row's
// index as it was when built, so a change in length has to renew all rows: once the second of
// three is removed, the former third must work on index 1 instead of 2.
void DataConsolidationDialog::rebuildRanges() {
    EditorState& state = m_editor.state();
    DataToolState& tools = state.dataTools;
    // takeAt returns null once the layout is empty, which ends the loop. It hands over the layout
    // item, and deleting that item does not delete the widget it holds, so the two are disposed of
    // separately.
    while (QLayoutItem* item = m_rangeRows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            // A rebuild can be set off by the click on a remove button inside one of these rows,
            // so the row must survive until that handler has returned. Hiding it first takes it
            // off the screen at once.
            w->deleteLater();
        }
        delete item;
    }
    const QStringList ranges = tools.dcRanges();
    for (int i = 0; i < ranges.size(); ++i) {
        auto* row = new QWidget(m_rangeList);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 8, 8, 8);
        line->setSpacing(8);
        QLabel* label = caption(tr("Range %1").arg(i + 1), row);
        // At least 50 wide, never narrower than its text ("Range 10" included).
        label->setMinimumWidth(50);
        label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        label->setAlignment(Qt::AlignCenter);
        line->addWidget(label);
        auto* edit = new QLineEdit(row);
        edit->setObjectName(QStringLiteral("dcRange%1").arg(i + 1));
        edit->setPlaceholderText(tr("e.g. A1:C10"));
        edit->setFont(dialogFont(12));
        edit->setText(ranges[i]);
        connect(edit, &QLineEdit::textEdited, this, [&state, &tools, i](const QString& text) {
            QStringList now = tools.dcRanges();
            // The list may be shorter than when this row was built; an index past its end is
            // ignored.
            if (i >= now.size())
                return;
            now[i] = text;
            auto action = state.action();
            tools.dcRanges = now;
        });
        line->addWidget(edit, 1);
        // A lone range gets no remove button, so at least one row stays; the handler checks the
        // same limit again on the current list.
        if (ranges.size() >= 2) {
            auto* remove = new QToolButton(row);
            remove->setObjectName(QStringLiteral("dcRemove%1").arg(i + 1));
            remove->setAutoRaise(true);
            remove->setIcon(QIcon::fromTheme(QStringLiteral("list-remove"), style()->standardIcon(QStyle::SP_DialogCloseButton)));
            remove->setAccessibleName(tr("Remove range %1").arg(i + 1));
            connect(remove, &QToolButton::clicked, this, [&state, &tools, i] {
                QStringList now = tools.dcRanges();
                if (i >= now.size() || now.size() < 2)
                    return;
                // Removing index 1 of three ranges leaves two; the count then differs from the
                // three rows, and the rebuild numbers the remaining ones 1 and 2.
                now.removeAt(i);
                auto action = state.action();
                tools.dcRanges = now;
            });
            line->addWidget(remove);
        }
        m_rangeRows->addWidget(row);
    }
}
