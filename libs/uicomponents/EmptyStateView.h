#pragma once

#include <QWidget>

class QLabel;
class SymbolView;

// A placeholder for an empty document area: a large faint symbol over a title
// and a subtitle, 12 pixels apart, centred in all the space it is given.
class EmptyStateView : public QWidget {
    Q_OBJECT
public:
    EmptyStateView(const QString& icon, const QString& title, const QString& subtitle,
                   QWidget* parent = nullptr);

    SymbolView* symbolView() const { return m_symbol; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }

private:
    SymbolView* m_symbol;
    QLabel* m_title;
    QLabel* m_subtitle;
};
