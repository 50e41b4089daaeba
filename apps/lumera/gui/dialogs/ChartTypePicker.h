#pragma once

#include "model/SheetRecords.h"

#include <QWidget>

class QButtonGroup;

// The chart dialogs' segmented picker of the seven chart kinds, in their
// order, each a checkable button with the kind's stored text ("Bar" ...).
class ChartTypePicker : public QWidget {
    Q_OBJECT
public:
    explicit ChartTypePicker(ChartType current, QWidget* parent = nullptr);
    ChartType current() const { return m_current; }
    void setCurrent(ChartType type);

signals:
    void chosen(ChartType type);

private:
    QButtonGroup* m_group;
    ChartType m_current;
};
