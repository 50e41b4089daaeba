#pragma once

#include <QStyledItemDelegate>

// Draws the entries of a font pop-up, each in its own preview font, only when
// an entry is painted: a list of every installed family loads no font until
// it is shown. The preview font is the entry's font role or, for entries
// marked with `familyPreviewRole`, the family named by the entry at
// `familyPreviewSize` pixels. Separators are drawn as thin lines.
class FontPreviewDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int familyPreviewRole = Qt::UserRole + 1;
    static constexpr int familyPreviewSize = 12;

    FontPreviewDelegate(int lineHeight, QObject* parent);

    // The font an entry is drawn in.
    static QFont previewFont(const QModelIndex& index, const QFont& fallback);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int m_lineHeight;
};
