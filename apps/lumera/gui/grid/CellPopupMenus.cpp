#include "CellPopupMenus.h"

#include "EditorController.h"
#include "KitPrimitives.h"
#include "TextUnits.h"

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
    menu->addAction(QMenu::tr("Show All"), menu, [target, col] {
        if (target)
            target->filters().showAll(col);
    });
    menu->addSeparator();
    FilterCommands& filters = editor.filters();
    for (const QString& value : filters.uniqueValuesInColumn(col))
        QObject::connect(addValue(menu, value, filters.isValueChecked(col, value)), &QAction::triggered, menu,
                         [target, col, value] {
                             if (target)
                                 target->filters().toggleFilterValue(col, value);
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
