/*
 * Fills a menu that the caller supplies, either with the commands for the selected cell or with
 * those for a row or column header. Both fillers add nothing while no cell is selected, and share
 * the block of colour and clearing entries. Filling only builds entries: each handler is wrapped
 * by a helper that holds the editor weakly, and does its work when the entry is triggered. From
 * there control goes to the editor's shared actions, to its formatting, value or row and column
 * services, or to the state fields that present a dialog.
 */
#include "app/GridContextMenu.h"

#include "editor/EditorController.h"
#include "themes/HexStringColor.h"

#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>

namespace GridContextMenu {

// The submenu lists these in array order. The hex string, written without a leading #, serves both
// as the swatch colour and as the fill applied to the cells. Both strings are read as Latin-1, so
// keep them within that character set.
const std::array<BackgroundPreset, 16> backgroundPresets{{
    {"Light Yellow", "FFFDE7"},
    {"Light Green", "E8F5E9"},
    {"Light Blue", "E3F2FD"},
    {"Light Orange", "FFF3E0"},
    {"Light Pink", "FCE4EC"},
    {"Light Purple", "F3E5F5"},
    {"Light Gray", "F5F5F5"},
    {"Light Cyan", "E0F7FA"},
    {"Yellow", "FFF9C4"},
    {"Green", "C8E6C9"},
    {"Blue", "BBDEFB"},
    {"Orange", "FFE0B2"},
    {"Pink", "F8BBD0"},
    {"Purple", "E1BEE7"},
    {"Gray", "E0E0E0"},
    {"Red", "FFCDD2"},
}};

namespace {

QIcon swatch(const QString& hex) {
    constexpr int side = 12;
    // Two device pixels per logical one: the pixmap is 24 by 24, yet with the ratio set the
    // painter works in 0 to 12, so the circle of side 12 fills it.
    QPixmap pixmap(side * 2, side * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // A string that does not parse as a colour leaves the swatch blank instead of failing.
    painter.setBrush(colorFromHexString(hex).value_or(Qt::transparent));
    painter.drawEllipse(QRectF(0, 0, side, side));
    return QIcon(pixmap);
}

// Free functions have no translation context of their own, so the menu texts are looked up under
// QMenu's.
QString tr(const char* text) {
    return QMenu::tr(text);
}

// Runs `body` on the editor when an item is chosen, after the menu closed;
// nothing once the editor is gone.
template <typename Body> auto later(EditorController& editor, Body body) {
    // The body is copied into the handler and outlives the function that filled the menu, so it
    // must capture values, not references to locals there.
    const QPointer<EditorController> guard(&editor);
    return [guard, body] {
        if (guard)
            body(*guard);
    };
}

// The background colours and the clearing commands, over the whole selection.
void addFormatItems(QMenu& menu, EditorController& editor) {
    QMenu* background = menu.addMenu(tr("Cell Background"));
    for (const BackgroundPreset& preset : backgroundPresets) {
        const QString hex = QString::fromLatin1(preset.hex);
        QAction* item = background->addAction(swatch(hex), QString::fromLatin1(preset.name));
        item->setData(hex);
        // With the menu as context object, the connection ends when the menu is destroyed.
        QObject::connect(item, &QAction::triggered, &menu,
                         later(editor, [hex](EditorController& e) { e.formats().setFillColor(hex); }));
    }
    background->addSeparator();
    // An empty optional stands for no fill at all, as opposed to a colour.
    background->addAction(tr("Remove Background"), &menu,
                          later(editor, [](EditorController& e) { e.formats().setFillColor(std::nullopt); }));

    QMenu* clear = menu.addMenu(tr("Clear"));
    clear->addAction(tr("Clear Contents"), &menu, later(editor, [](EditorController& e) { e.values().clearContents(); }));
    clear->addAction(tr("Clear Formatting"), &menu,
                     later(editor, [](EditorController& e) { e.formats().clearFormatting(); }));
    clear->addAction(tr("Clear All"), &menu, later(editor, [](EditorController& e) { e.formats().clearAll(); }));
}

} // namespace

void fill(QMenu& menu, EditorController& editor) {
    const EditorState& state = editor.state();
    const std::optional<CellAddress> selected = state.selection.selectedCell();
    if (!selected)
        return;
    // Actions run after the menu closed: they read the selection again.
    const auto action = [&](const QString& text, std::function<void()> LumeraEditorActions::* member) {
        // Only the member pointer is captured. The function it names is looked up when the entry
        // is chosen, so one assigned after filling is the one that runs.
        menu.addAction(text, &menu, later(editor, [member](EditorController& e) { (e.state().editorActions.*member)(); }));
    };
    // Captures nothing, so handlers can keep a copy. The body runs at once with the cell selected
    // at that moment, and is skipped if the selection has gone.
    const auto forSelected = [](EditorController& e, auto body) {
        if (const std::optional<CellAddress> cell = e.state().selection.selectedCell())
            body(*cell);
    };

    action(tr("Cut"), &LumeraEditorActions::cutCell);
    action(tr("Copy"), &LumeraEditorActions::copyCell);
    action(tr("Paste"), &LumeraEditorActions::pasteCell);
    menu.addSeparator();
    action(tr("Insert Row Above"), &LumeraEditorActions::insertRowAbove);
    action(tr("Insert Column Left"), &LumeraEditorActions::insertColumnLeft);
    action(tr("Delete Row"), &LumeraEditorActions::deleteRow);
    action(tr("Delete Column"), &LumeraEditorActions::deleteColumn);
    menu.addSeparator();

    addFormatItems(menu, editor);
    menu.addSeparator();

    // Settled while filling: it picks the label and whether the delete entry exists. The handlers
    // do not reuse it.
    const bool hasComment = state.view.cellComments().contains(*selected);
    menu.addAction(hasComment ? tr("Edit Comment") : tr("Add Comment"), &menu,
                   later(editor, [forSelected](EditorController& e) {
                       forSelected(e, [&](const CellAddress& cell) {
                           EditorState& s = e.state();
                           // Held to the end of the body, so the comment text and the dialog
                           // request are written within one state action.
                           auto scope = s.action();
                           s.dialogs.commentEditorText = s.view.cellComments().value(cell);
                           s.dialogs.presentedSheet = PresentedSheet::CommentEditor;
                       });
                   }));
    if (hasComment) {
        menu.addAction(tr("Delete Comment"), &menu, later(editor, [forSelected](EditorController& e) {
            forSelected(e, [&](const CellAddress& cell) { e.writeBack().deleteComment(cell); });
        }));
    }
}

void fillHeader(QMenu& menu, EditorController& editor, int column, int row) {
    // The grid selected the header clicked (or kept a selection holding it),
    // so the commands of the selection act on it.
    if (!editor.state().selection.selectedCell())
        return;
    // The column decides the kind of header: column 2 gives the column menu whatever the row is,
    // while column -1 with row 4 gives the row menu for row 4.
    const bool isColumn = column >= 0;
    const auto action = [&](const QString& text, std::function<void()> LumeraEditorActions::* member) {
        menu.addAction(text, &menu, later(editor, [member](EditorController& e) { (e.state().editorActions.*member)(); }));
    };
    action(tr("Cut"), &LumeraEditorActions::cutCell);
    action(tr("Copy"), &LumeraEditorActions::copyCell);
    action(tr("Paste"), &LumeraEditorActions::pasteCell);
    menu.addSeparator();
    if (isColumn) {
        // Unlike the cell menu's entry, this passes on the column clicked, captured by value while
        // filling.
        menu.addAction(tr("Insert Column Left"), &menu, later(editor, [column](EditorController& e) {
                           e.rowsAndColumns().insertColumnsAt(column);
                       }));
        // Every selected column goes, the one clicked among them.
        menu.addAction(tr("Delete Column"), &menu, later(editor, [column](EditorController& e) {
                           e.rowsAndColumns().deleteColumnsAt(column);
                       }));
    } else {
        menu.addAction(tr("Insert Row Above"), &menu, later(editor, [row](EditorController& e) {
                           e.rowsAndColumns().edit({RowColumnShift::Axis::Rows, row, 1, true});
                       }));
        // The shared action takes no argument, so the clicked row is not passed on; the rows come
        // from the selection.
        action(tr("Delete Row"), &LumeraEditorActions::deleteRow);
    }
    menu.addSeparator();
    addFormatItems(menu, editor);
    menu.addSeparator();
    menu.addAction(isColumn ? tr("Column Width…") : tr("Row Height…"), &menu,
                   later(editor, [isColumn, column, row](EditorController& e) {
                       EditorState& s = e.state();
                       auto scope = s.action();
                       if (isColumn) {
                           // The dialog is told which header was clicked, not which cell is
                           // selected, and the index is set before the dialog is requested.
                           s.dialogs.dialogColumnIndex = column;
                           s.dialogs.presentedSheet = PresentedSheet::ColumnWidth;
                       } else {
                           s.dialogs.dialogRowIndex = row;
                           s.dialogs.presentedSheet = PresentedSheet::RowHeight;
                       }
                   }));
}

} // namespace GridContextMenu
