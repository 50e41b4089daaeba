#include "grid/CellPopupMenus.h"

#include "editor/EditorController.h"
#include "uicomponents/KitPrimitives.h"
#include "model/TextUnits.h"

#include <QCursor>
#include <QMenu>
#include <QPointer>

namespace CellPopupMenus {

namespace {

QMenu* newMenu(const QString& title, const char* name, QWidget* parent) {
    auto* menu = new QMenu(title, parent);
    menu->setObjectName(QString::fromLatin1(name));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    return menu;
}

QAction* addValue(QMenu* menu, const QString& value, bool checked) {
    QAction* action = menu->addAction(literalMenuText(value));
    action->setData(value);
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
}

} // namespace

QMenu* filterMenu(EditorController& editor, int col, QWidget* parent) {
    QMenu* menu = newMenu(QMenu::tr("Filter"), "filterMenu", parent);
    const QPointer<EditorController> target(&editor);
    QAction* showAll = menu->addAction(QMenu::tr("Show All"));
    menu->addSeparator();
    FilterCommands& filters = editor.filters();
    for (const QString& value : filters.uniqueValuesInColumn(col))
        addValue(menu, value, filters.isValueChecked(col, value));
    // One handler for the whole menu: a column may list many thousand values.
    QObject::connect(menu, &QMenu::triggered, menu, [target, col, showAll](QAction* chosen) {
        if (!target)
            return;
        if (chosen == showAll)
            target->filters().showAll(col);
        else if (chosen->data().typeId() == QMetaType::QString)
            target->filters().toggleFilterValue(col, chosen->data().toString());
    });
    return menu;
}

QMenu* validationMenu(EditorController& editor, CellAddress cell, const QStringList& values,
                      QWidget* parent) {
    QMenu* menu = newMenu(QMenu::tr("Validation"), "validationMenu", parent);
    const CellAccess& access = editor.access();
    const Sheet* sheet = access.hasActiveSheet() ? &access.activeSheet() : nullptr;
    const bool stored = sheet && cell.row < sheet->rowCount() && cell.col < sheet->columnCount();
    const std::optional<QString> shown =
        stored ? std::optional(sheet->cellAt(cell.row, cell.col).displayValue()) : std::nullopt;
    const QPointer<EditorController> target(&editor);
    for (const QString& value : values)
        QObject::connect(addValue(menu, value, shown && TextUnits::canonicalEquals(value, *shown)),
                         &QAction::triggered, menu, [target, cell, value] {
                             if (target)
                                 target->values().setCellChoice(cell, value);
                         });
    return menu;
}

void popUp(QMenu* menu) {
    menu->popup(QCursor::pos());
}

} // namespace CellPopupMenus
