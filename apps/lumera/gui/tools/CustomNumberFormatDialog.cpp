/*
 * Builds a dialog for choosing a number pattern, with categories, a code field, a preview and a
 * list of presets. The choices live in the editor's shared state, not in the widgets: a click on a
 * category or preset writes to that state, and the handlers set up at the end of the constructor
 * then restyle the buttons, rebuild the presets or refresh the preview. These refreshers also run
 * once directly, so the dialog opens filled. Applying the pattern is left to the confirm button.
 */
#include "tools/CustomNumberFormatDialog.h"

#include "editor/EditorController.h"
#include "themes/SuiteTheme.h"
#include "tools/NumberFormatPresets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A flat button whose label sits at its leading edge, filled when `selected`.
QString listButtonStyle(bool selected, int vertical, int horizontal) {
    // The values fill the places in order: 6 and 8 give a padding of 6px 8px, and the third is the
    // background for the selected or the plain state.
    return QStringLiteral("QPushButton { text-align: left; border: none; border-radius: 4px; padding: %1px %2px; %3 }")
        .arg(vertical)
        .arg(horizontal)
        .arg(selected ? QStringLiteral("background: palette(highlight); color: white;")
                      : QStringLiteral("background: transparent;"));
}

} // namespace

CustomNumberFormatDialog::CustomNumberFormatDialog(EditorController& editor, QWidget* parent)
    : ToolDialogFrame(tr("Custom Number Format"),
                      tr("Define a custom pattern to control how numbers, dates, and text are displayed."), 16, 12,
                      parent),
      m_editor(editor), m_presetRows(new QVBoxLayout) {
    // The handlers below capture these by reference, so the editor and its state must outlive the
    // dialog.
    EditorState& state = editor.state();
    DataToolState& tools = state.dataTools;

    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->setAlignment(Qt::AlignTop);

    auto* categoryColumn = new QWidget(form());
    categoryColumn->setFixedWidth(110);
    auto* categories = new QVBoxLayout(categoryColumn);
    categories->setContentsMargins(0, 0, 0, 0);
    categories->setSpacing(8);
    categories->addWidget(caption(tr("Category"), categoryColumn));
    auto* categoryList = new QVBoxLayout;
    categoryList->setSpacing(6);
    // Kept so that the refresher below can restyle the buttons when the category changes.
    QList<QPushButton*> categoryButtons;
    for (const QString& name : NumberFormatPresets::categories()) {
        auto* button = new QPushButton(name, categoryColumn);
        button->setObjectName(QStringLiteral("category_") + name);
        button->setFont(dialogFont(12));
        button->setFlat(true);
        // Without focus of its own, a clicked button leaves the keyboard in the code field.
        button->setFocusPolicy(Qt::NoFocus);
        // The name is captured by value, since the handler runs long after the loop variable is
        // gone. The object from action() is held until the assignment is done.
        connect(button, &QPushButton::clicked, this, [&state, &tools, name] {
            auto action = state.action();
            tools.selectedFormatCategory = name;
        });
        categoryList->addWidget(button);
        categoryButtons.append(button);
    }
    categories->addLayout(categoryList);
    categories->addStretch(1);
    row->addWidget(categoryColumn, 0, Qt::AlignTop);

    auto* right = new QVBoxLayout;
    right->setSpacing(16);
    auto* codeGroup = new QVBoxLayout;
    codeGroup->setSpacing(8);
    codeGroup->addWidget(caption(tr("Format code"), form()));
    // The field is given the same state value that a preset click writes and the preview follows.
    QLineEdit* code = boundField("customFormatCode", tr("e.g. #,##0.00"), tools.customFormatCode, state, form());
    codeGroup->addWidget(code);
    // Typing can start at once, without a click into the field.
    code->setFocus();
    codeGroup->addWidget(hint(tr("Use format codes like #,##0.00 for numbers, m/d/yyyy for dates, or @ for text."), form()));
    right->addLayout(codeGroup);

    auto* previewGroup = new QVBoxLayout;
    previewGroup->setSpacing(4);
    previewGroup->addWidget(caption(tr("Preview"), form()));
    previewGroup->addWidget(hint(tr("Sample value"), form()));
    auto* preview = new QLabel(form());
    preview->setObjectName(QStringLiteral("customFormatPreview"));
    preview->setFont(dialogFont(14, QFont::Medium));
    // A formatted text may hold characters such as "<", which the label could otherwise take for
    // markup.
    preview->setTextFormat(Qt::PlainText);
    preview->setContentsMargins(12, 12, 12, 12);
    // The selector names this one label, so the border and background do not spread to other
    // widgets.
    preview->setStyleSheet(QStringLiteral("QLabel#customFormatPreview { background: palette(base); border: 1px solid "
                                          "palette(mid); border-radius: 6px; }"));
    previewGroup->addWidget(preview);
    right->addLayout(previewGroup);

    auto* presetGroup = new QVBoxLayout;
    presetGroup->setSpacing(8);
    presetGroup->addWidget(caption(tr("Preset formats"), form()));
    auto* presetScroll = new QScrollArea(form());
    presetScroll->setObjectName(QStringLiteral("customFormatPresets"));
    presetScroll->setFrameShape(QFrame::NoFrame);
    presetScroll->setWidgetResizable(true);
    // Longer lists scroll inside this height and do not stretch the dialog.
    presetScroll->setMaximumHeight(140);
    presetScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* presetList = new QWidget;
    m_presetRows->setParent(nullptr);
    // This makes presetList the owner of the rows' layout. rebuildPresets() depends on it, as it
    // asks the layout for its parent widget to create the buttons in.
    presetList->setLayout(m_presetRows);
    m_presetRows->setContentsMargins(0, 0, 0, 0);
    m_presetRows->setSpacing(6);
    // The scroll area takes ownership of the list, which was made without a parent. The layout has
    // to be in place before this call, or the list may not show.
    presetScroll->setWidget(presetList);
    presetGroup->addWidget(presetScroll);
    right->addLayout(presetGroup);
    row->addLayout(right, 1);
    formLayout()->addLayout(row);
    formLayout()->addStretch(1);

    addConfirmButton(tr("Apply"));
    closeWhenConfirmed(state, [&editor] { return editor.dataTools().applyCustomFormat(); });

    // The list of buttons is a local of the constructor, so the lambda keeps a copy of it. A
    // button's text doubles as its key: it must remain the exact category name, or no button would
    // be shown as selected.
    const auto refreshCategories = [categoryButtons, &tools] {
        for (QPushButton* button : categoryButtons)
            button->setStyleSheet(listButtonStyle(button->text() == tools.selectedFormatCategory(), 6, 8));
    };
    const auto refreshPreview = [&editor, preview] { preview->setText(editor.dataTools().customFormatPreview()); };
    // A new category changes both the marked button and the presets on offer, but leaves the typed
    // pattern alone.
    tools.selectedFormatCategory.onChange(this, [this, refreshCategories] {
        refreshCategories();
        rebuildPresets();
    });
    // The preview is refreshed from three sides: the pattern, the selected cell and the document's
    // contents.
    tools.customFormatCode.onChange(this, refreshPreview);
    state.selection.selectedCell.onChange(this, refreshPreview);
    connect(&editor.binding(), &DocumentBinding::changed, this, refreshPreview);
    tools.customFormatMessage.onChange(this, [this, &tools] { setMessage(tools.customFormatMessage()); });
    // The handlers above answer to changes, so the first filling is done by hand.
    refreshCategories();
    rebuildPresets();
    refreshPreview();
}

void CustomNumberFormatDialog::rebuildPresets() {
    EditorState& state = m_editor.state();
    DataToolState& tools = state.dataTools;
    // takeAt() hands over the layout item and gives null once the layout is empty, which ends the
    // loop. Deleting an item does not delete its widget, so the two are released separately; the
    // stretch at the end has no widget.
    while (QLayoutItem* item = m_presetRows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // deleteLater() waits for the event loop, so the old button is hidden now and does not
            // show among the new ones.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    QWidget* list = m_presetRows->parentWidget();
    for (const QString& code : NumberFormatPresets::presets(tools.selectedFormatCategory())) {
        auto* button = new QPushButton(code, list);
        button->setObjectName(QStringLiteral("preset"));
        button->setFont(dialogFont(11));
        button->setFocusPolicy(Qt::NoFocus);
        button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; border-radius: 4px; "
                                             "padding: 4px 8px; background: palette(alternate-base); }"));
        // The code is copied into the handler because the list it comes from ends with the loop.
        connect(button, &QPushButton::clicked, this, [&state, &tools, code] {
            auto action = state.action();
            // This only writes the pattern, from which the preview follows; no cell is formatted
            // until the dialog is confirmed.
            tools.customFormatCode = code;
        });
        m_presetRows->addWidget(button);
    }
    // Takes up the spare height, so a short list stays together at the top. The loop above removes
    // it again on the next rebuild, so stretches do not pile up.
    m_presetRows->addStretch(1);
}
