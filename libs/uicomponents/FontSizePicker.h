#pragma once

#include <QComboBox>
#include <QList>

// An editable, borderless font-size box: the thirteen standard sizes in its
// list, any typed size from 1 to 999 in half steps. A typed text that is not
// such a size puts the current size back.
class FontSizePicker : public QComboBox {
    Q_OBJECT
public:
    static const QList<int>& standardSizes(); // 9, 10, ... 96

    explicit FontSizePicker(double fontSize = 12, int width = 60, QWidget* parent = nullptr);

    double fontSize() const { return m_size; }
    // Sets the bound size; the box shows its whole part unless it is being
    // edited. Emits nothing.
    void setFontSize(double size);

    // Reads the text the user typed as a size and commits it, or reverts it.
    void applyText();

signals:
    // The user committed a new size.
    void sizeChanged(double size);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void commitSize(double size);
    static QString wholeText(double size);

    double m_size;
    bool m_updating = false;
};
