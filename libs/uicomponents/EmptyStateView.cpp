/*
 * Stacks a symbol, a title and a subtitle in a column between two equal stretches, which hold the
 * group in the middle of whatever height is free. The two labels get their colours through palette
 * bindings and so follow the theme, while the symbol is handed a light and dark pair.
 */
#include "uicomponents/EmptyStateView.h"

#include "uicomponents/KitPrimitives.h"
#include "themes/PaletteBinding.h"
#include "themes/SuiteTheme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// The faintest foreground: the primary text colour at a quarter strength.
ThemeColor tertiary() {
    QColor light = SuiteTheme::textPrimary().light();
    QColor dark = SuiteTheme::textPrimary().dark();
    // The alpha goes on both variants, so the strength is the same in either appearance.
    light.setAlphaF(0.26);
    dark.setAlphaF(0.26);
    return ThemeColor(light, dark);
}

} // namespace

EmptyStateView::EmptyStateView(const QString& icon, const QString& title, const QString& subtitle,
                               QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("emptyState"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(12);
    column->addStretch(1);
    m_symbol = new SymbolView(icon, 48, tertiary(), this);
    m_symbol->setFixedSize(48, 48);
    column->addWidget(m_symbol, 0, Qt::AlignHCenter);

    m_title = new QLabel(title, this);
    // Starts from the widget's own font and changes only the size, keeping its family and weight.
    QFont titleFont = font();
    titleFont.setPixelSize(17);
    m_title->setFont(titleFont);
    m_title->setAlignment(Qt::AlignCenter);
    PaletteBinding::bind(m_title, QPalette::WindowText, SuiteTheme::textPrimary());
    column->addWidget(m_title, 0, Qt::AlignHCenter);

    m_subtitle = new QLabel(subtitle, this);
    QFont bodyFont = font();
    bodyFont.setPixelSize(13);
    m_subtitle->setFont(bodyFont);
    m_subtitle->setAlignment(Qt::AlignCenter);
    PaletteBinding::bind(m_subtitle, QPalette::WindowText, SuiteTheme::textSecondary());
    column->addWidget(m_subtitle, 0, Qt::AlignHCenter);
    column->addStretch(1);
}
