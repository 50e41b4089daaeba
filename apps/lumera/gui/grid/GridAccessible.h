#pragma once

#include <QAccessibleTableInterface>
#include <QAccessibleWidget>

class GridView;

// The grid as a screen reader sees it: a table named after the sheet whose
// value describes the selected cell. It offers up to 100 rows and 52 columns
// and no cell elements; the selected cell is told by the value and by the
// grid's announcement when the selection changes.
class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit GridAccessible(GridView* view);

    // Registers the factory that gives every GridView this interface; once.
    static void install();

    // Whether a screen reader listens, and where the grid's events go:
    // QAccessible's own unless replaced (offscreen tests have no platform
    // accessibility to switch on).
    static inline bool (*screenReaderActive)() = &QAccessible::isActive;
    static inline void (*post)(QAccessibleEvent*) = &QAccessible::updateAccessibility;

    static constexpr int maxRows = 100;
    static constexpr int maxColumns = 52;

    QString text(QAccessible::Text t) const override;
    void* interface_cast(QAccessible::InterfaceType t) override;

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int, int) const override { return nullptr; }
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface*> selectedCells() const override { return {}; }
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
    GridView* view() const;
};
