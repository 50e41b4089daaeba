/*
 * Paints symbols and lines directly, resolving the theme colour against the widget at each paint
 * rather than storing a fixed one. Both symbol widgets get their pixmap from IconSet::tinted() for
 * the widget's own pixel ratio and centre it.
 */
#include "uicomponents/KitPrimitives.h"

#include "uicomponents/IconSet.h"
#include "themes/SuiteTheme.h"

#include <QPainter>

SymbolView::SymbolView(const QString& symbol, int size, const ThemeColor& color, QWidget* parent)
    : QWidget(parent), m_symbol(symbol), m_size(size), m_color(color) {
    // Clicks pass through to the widget beneath, so a symbol placed on a button does not block it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Only a minimum: a layout may make the view larger, and a size of 9 in a width of 12 is drawn
    // at x = 1.
    setMinimumSize(size, size);
}

void SymbolView::setSymbol(const QString& symbol) {
    m_symbol = symbol;
    update();
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap((width() - m_size) / 2, (height() - m_size) / 2,
                 IconSet::tinted(m_symbol, m_size, m_color.resolve(this), devicePixelRatioF()));
}

SymbolButton::SymbolButton(const QString& symbol, int size, const ThemeColor& color, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_size(size), m_color(color) {
    // Needs m_size already initialised, as sizeHint() adds 4 to it: a size of 12 gives a 16 by 16
    // button.
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap((width() - m_size) / 2, (height() - m_size) / 2,
                 IconSet::tinted(m_symbol, m_size, m_color.resolve(this), devicePixelRatioF()));
}

DividerLine::DividerLine(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DividerLine::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), SuiteTheme::dividerColor().resolve(this));
}

QString literalMenuText(const QString& text) {
    QString out = text;
    // "R&D" becomes "R&&D", which a menu shows as "R&D".
    return out.replace(u'&', QStringLiteral("&&")).replace(u'\t', QStringLiteral("    "));
}
