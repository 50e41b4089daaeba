/*
 * Answers a screen reader's questions about a GridView by asking the view and its active sheet
 * anew on each call, so no copy can go stale. Once install() has run, Qt calls the factory when it
 * needs an interface for an object. Table questions reach the row and column methods through
 * interface_cast().
 */
#include "grid/GridAccessible.h"

#include "grid/GridView.h"

#include <QCoreApplication>

namespace {

QAccessibleInterface* gridFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("GridView"))
        if (auto* view = qobject_cast<GridView*>(object))
            return new GridAccessible(view);
    // Null lets Qt go on to its other factories and the object's base classes.
    return nullptr;
}

} // namespace

GridAccessible::GridAccessible(GridView* view) : QAccessibleWidget(view, QAccessible::Table) {}

void GridAccessible::install() {
    // The static's initializer runs on the first call only, so repeated calls register one
    // factory.
    static const bool installed = [] {
        QAccessible::installFactory(gridFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

GridView* GridAccessible::view() const {
    return static_cast<GridView*>(widget());
}

QString GridAccessible::text(QAccessible::Text t) const {
    switch (t) {
    case QAccessible::Name:
        return QCoreApplication::translate("GridView", "Sheet: ") + view()->activeSheet().name;
    case QAccessible::Description:
        return QCoreApplication::translate("GridView", "spreadsheet grid");
    case QAccessible::Value:
        return view()->selectedCellDescription();
    default:
        return QAccessibleWidget::text(t);
    }
}

void* GridAccessible::interface_cast(QAccessible::InterfaceType t) {
    if (t == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

int GridAccessible::rowCount() const {
    return std::min(GridGeometry::sheetRows(view()->activeSheet()), maxRows);
}

int GridAccessible::columnCount() const {
    const Sheet& sheet = view()->activeSheet();
    // A sheet without rows still reports 26 columns; one with rows and 60 columns reports 52.
    return std::min(GridGeometry::sheetRows(sheet) > 0 ? GridGeometry::sheetColumns(sheet) : 26, maxColumns);
}

QString GridAccessible::columnDescription(int column) const {
    return LumeraDocument::columnLetter(column);
}

QString GridAccessible::rowDescription(int row) const {
    return QString::number(row + 1);
}
