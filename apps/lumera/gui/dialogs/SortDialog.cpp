/*
 * Lays controls for up to three sort keys directly over the editor's sort settings, so each change
 * is stored at once and Sort runs on what is stored. The column choices come from the sort area as
 * it stands when the dialog is built. A refresh step names those columns, shows the reason for a
 * blocked sort and enables or disables Sort; it runs at the end of construction and again when the
 * header flag changes.
 */
#include "dialogs/SortDialog.h"

#include "editor/EditorController.h"
#include "themes/SuiteTheme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

SortDialog::SortDialog(EditorController& editor, QWidget* parent)
    : DialogFrame(tr("Sort"), tr("Sort rows in the selection by one or more columns."), parent) {
    EditorState& state = editor.state();
    SortState& sort = state.sort;
    const CellAccess& access = editor.access();
    // Has to come before the controls are built, since they read the settings once and would miss
    // a later change made here.
    editor.sorting().multiSortOnAppear();
    const SortCommands::Area area = editor.sorting().multiSortArea();

    auto* body = new QVBoxLayout;
    body->setContentsMargins(0, 14, 0, 18);
    body->setSpacing(10);
    // `target` must be a member of the editor's state, because the slot keeps a reference to it
    // after this constructor returns. The box is set before the signal is connected, so showing
    // the stored value does not write it back.
    const auto check = [&](const char* name, const QString& text, Observable<bool>& target) {
        auto* box = new QCheckBox(text, this);
        box->setObjectName(QString::fromLatin1(name));
        box->setFont(dialogFont(12));
        box->setChecked(target());
        connect(box, &QCheckBox::toggled, this, [&state, &target](bool on) {
            auto action = state.action();
            target = on;
        });
        body->addWidget(box);
    };
    check("sortHasHeader", tr("Data has header row"), sort.sortHasHeader);
    check("sortCaseSensitive", tr("Case-sensitive"), sort.sortCaseSensitive);

    auto* keys = new QGridLayout;
    keys->setHorizontalSpacing(8);
    keys->setVerticalSpacing(8);
    const auto picker = [&](const QString& name, const QList<std::pair<QString, QVariant>>& items,
                            const QString& accessible) {
        auto* combo = new QComboBox(this);
        combo->setObjectName(name);
        combo->setFixedWidth(120); // room for a header name
        combo->setAccessibleName(accessible);
        for (const auto& [label, value] : items)
            combo->addItem(label, value);
        return combo;
    };
    // Points at the stored settings of one key; `optional` decides whether the key may be left
    // unused.
    struct Key {
        Observable<int>* column;
        Observable<bool>* ascending;
        bool optional;
    };
    const Key rows[] = {{&sort.sortKey1Col, &sort.sortKey1Asc, false},
                        {&sort.sortKey2Col, &sort.sortKey2Asc, true},
                        {&sort.sortKey3Col, &sort.sortKey3Asc, true}};
    QList<QComboBox*> columnPickers;
    for (int i = 0; i < 3; ++i) {
        const Key& key = rows[i];
        auto* label = new QLabel(i == 0 ? tr("Sort by:") : tr("Then by:"), this);
        label->setFont(dialogFont(12));
        label->setMinimumWidth(60); // wider where a translation or the font needs it
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        keys->addWidget(label, i, 0);

        QList<std::pair<QString, QVariant>> choices;
        // An unused key is stored as column -1. For an area of columns 2 to 4, the first key
        // offers 2, 3, 4 and the other two offer -1, 2, 3, 4.
        if (key.optional)
            choices.append({tr("(None)"), -1});
        for (int c = area.leftCol; c <= area.rightCol; ++c)
            choices.append({LumeraDocument::columnLetter(c), c});
        QComboBox* column = picker(QStringLiteral("sortKey%1Col").arg(i + 1), choices, label->text());
        // A column outside the rows' columns stays stored and shows no choice.
        column->setCurrentIndex(column->findData((*key.column)()));
        columnPickers.append(column);
        // activated fires only for the user's choice, so filling the list or selecting an item in
        // code leaves the stored column alone. The pointer is copied out of `key`, whose array
        // ends with the constructor.
        connect(column, &QComboBox::activated, this, [&state, column, target = key.column](int index) {
            auto action = state.action();
            *target = column->itemData(index).toInt();
        });
        keys->addWidget(column, i, 1);

        auto* order = new QComboBox(this);
        order->setObjectName(QStringLiteral("sortKey%1Asc").arg(i + 1));
        order->setFixedWidth(100);
        order->setAccessibleName(tr("Order"));
        order->addItem(tr("A to Z"), true);
        order->addItem(tr("Z to A"), false);
        // The position in the list carries the meaning: item 0 is ascending and item 1 descending.
        // The slot below tests for index 0, so the two items must keep this order.
        order->setCurrentIndex((*key.ascending)() ? 0 : 1);
        connect(order, &QComboBox::activated, this, [&state, target = key.ascending](int index) {
            auto action = state.action();
            *target = index == 0;
        });
        keys->addWidget(order, i, 2);
    }
    keys->setColumnStretch(3, 1);
    body->addLayout(keys);
    // Why Sort is off, when the sheet's protection would refuse it.
    auto* blocker = new QLabel(this);
    blocker->setObjectName(QStringLiteral("sortBlocker"));
    blocker->setFont(dialogFont(11));
    blocker->setWordWrap(true);
    // Only the text colour of the label's own palette is replaced; its other colours stay.
    QPalette secondary = blocker->palette();
    secondary.setColor(QPalette::WindowText, SuiteTheme::textSecondary().resolve(this));
    blocker->setPalette(secondary);
    body->addWidget(blocker);
    addSection(body);

    QPushButton* confirm = addConfirmButton(tr("Sort"));
    // The sort runs first, outside the action that then clears the presented sheet. The sheet is
    // cleared whatever the sort did.
    connect(confirm, &QPushButton::clicked, this, [&editor, &state] {
        editor.sorting().performMultiSort();
        auto action = state.action();
        state.dialogs.presentedSheet = std::nullopt;
    });
    // With a header row the keys are named by their header cells, else by
    // their column letters.
    const auto refresh = [&editor, &access, blocker, confirm, columnPickers] {
        // No reason means an empty, hidden label and an enabled Sort button.
        const std::optional<QString> reason = editor.sorting().multiSortBlocker();
        blocker->setText(reason.value_or(QString()));
        blocker->setVisible(reason.has_value());
        confirm->setEnabled(!reason);
        // The area is asked for again because its header row may change with the flag. The column
        // items remain those built above; only their texts are renewed.
        const std::optional<int> header = editor.sorting().multiSortArea().headerRow;
        for (QComboBox* picker : columnPickers) {
            for (int i = 0; i < picker->count(); ++i) {
                // The "(None)" item holds -1 and keeps its text.
                const int col = picker->itemData(i).toInt();
                if (col < 0)
                    continue;
                const QString letter = LumeraDocument::columnLetter(col);
                // For a column with letter C: without a header row the item reads "C", with a
                // header cell showing "Price" it reads "Price", and with an empty header cell or
                // no active sheet it reads "Column C".
                const QString name =
                    header && access.hasActiveSheet() ? access.activeSheet().cellAt(*header, col).displayValue() : QString();
                picker->setItemText(i, !header ? letter : name.isEmpty() ? tr("Column %1").arg(letter) : name);
            }
        }
    };
    // The first run is needed because the items so far carry bare letters and the blocker has not
    // been checked.
    refresh();
    // The callback outlives the constructor: it holds the widgets by pointer and the editor by
    // reference, so the editor must outlive the dialog.
    sort.sortHasHeader.onChange(this, refresh);
}
