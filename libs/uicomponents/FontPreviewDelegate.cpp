/*
 * Paints pop-up rows in their own fonts while measuring them in the plain one. Both paint() and
 * sizeHint() deal with separators first. For other rows paint() takes the font from previewFont(),
 * while sizeHint() needs only the text and the fixed line height.
 */
#include "uicomponents/FontPreviewDelegate.h"

#include <QApplication>
#include <QPainter>

namespace {

// The accessible description is the mark that QComboBox::insertSeparator() leaves on its rows.
bool isSeparator(const QModelIndex& index) {
    return index.data(Qt::AccessibleDescriptionRole).toString() == u"separator";
}

} // namespace

FontPreviewDelegate::FontPreviewDelegate(int lineHeight, QObject* parent)
    : QStyledItemDelegate(parent), m_lineHeight(lineHeight) {}

QFont FontPreviewDelegate::previewFont(const QModelIndex& index, const QFont& fallback) {
    const QVariant font = index.data(Qt::FontRole);
    // An entry's own font role wins over the family mark.
    if (font.isValid())
        return font.value<QFont>();
    if (index.data(familyPreviewRole).toBool()) {
        QFont f(index.data(Qt::DisplayRole).toString());
        f.setPixelSize(familyPreviewSize);
        return f;
    }
    return fallback;
}

void FontPreviewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    if (isSeparator(index)) {
        const int y = option.rect.center().y();
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->drawLine(option.rect.left() + 4, y, option.rect.right() - 4, y);
        painter->restore();
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Set after initStyleOption(), which can also write the option's font. The metrics follow, so
    // that the text is measured in the font it is drawn in.
    opt.font = previewFont(index, option.font);
    opt.fontMetrics = QFontMetrics(opt.font);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
}

QSize FontPreviewDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (isSeparator(index))
        return QSize(option.rect.width(), 7);
    // Width from the plain font: measuring every family would load them all.
    const int width = option.fontMetrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()) + 24;
    return QSize(width, m_lineHeight);
}
