#pragma once

#include "themes/ThemeColor.h"

#include <QAbstractButton>
#include <QWidget>

// Small drawn pieces the kit's panels share.

// A text for a menu entry that shows "&" as written instead of marking a
// mnemonic, and a tab as a gap instead of starting the shortcut column.
QString literalMenuText(const QString& text);

// A symbol from the icon set in a theme colour, centred in its area.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(const QString& symbol, int size, const ThemeColor& color, QWidget* parent = nullptr);
    void setSymbol(const QString& symbol);
    QString symbol() const { return m_symbol; }
    QSize sizeHint() const override { return QSize(m_size, m_size); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    int m_size;
    ThemeColor m_color;
};

// A borderless button showing only a symbol.
class SymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    SymbolButton(const QString& symbol, int size, const ThemeColor& color, QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(m_size + 4, m_size + 4); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    int m_size;
    ThemeColor m_color;
};

// A one-pixel horizontal line in the divider colour.
class DividerLine : public QWidget {
    Q_OBJECT
public:
    explicit DividerLine(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
