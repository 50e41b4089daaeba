#pragma once

#include "model/SheetRecords.h"

#include <QWidget>

class QButtonGroup;

// The chart dialogs' segmented picker of the seven chart kinds, in their
// order, each a checkable button with the kind's stored text ("Bar" ...),
// with the kind's symbol above it where asked.
class ChartTypePicker : public QWidget {
    Q_OBJECT
public:
    enum class Look { Text, TextAndSymbol };
    explicit ChartTypePicker(ChartType current, QWidget* parent = nullptr, Look look = Look::Text);
    // The name of a kind's symbol in the icon set.
    static QString symbolName(ChartType type);
    ChartType current() const { return m_current; }
    void setCurrent(ChartType type);

signals:
    void chosen(ChartType type);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshSymbols();
    Look m_look;
    QButtonGroup* m_group;
    ChartType m_current;
};
