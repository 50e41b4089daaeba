/*
 * Measures and paints two-line rows from a fixed set of fonts, paddings and insets given at
 * construction. The height depends on that set alone and not on the row's content, which is why
 * the views can ask for it once and compute their own height from it. Painting starts from the
 * same measurements, so a change to the row's layout has to be made both in rowHeight and in
 * paint.
 */
#include "formula/FunctionRowDelegate.h"

#include "themes/SuiteTheme.h"
#include "formula/FunctionListModel.h"

#include <QFontMetrics>
#include <QPainter>

FunctionRowDelegate::FunctionRowDelegate(Look look, QObject* parent)
    : QStyledItemDelegate(parent), m_look(std::move(look)) {}

// With padding 8, line spacing 2 and fonts 16 and 13 high, a row is 16 + 16 + 2 + 13 = 47.
int FunctionRowDelegate::rowHeight() const {
    return 2 * m_look.verticalPadding + QFontMetrics(m_look.signatureFont).height() + m_look.lineSpacing +
           QFontMetrics(m_look.descriptionFont).height();
}

QSize FunctionRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return QSize(option.rect.width(), rowHeight());
}

void FunctionRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const QWidget* widget = option.widget;
    // The view uses one painter for many rows, so the font and pen set below must be undone before
    // returning.
    painter->save();
    // The row the keys have chosen stands out more than the one under the pointer.
    if (option.state & (QStyle::State_MouseOver | QStyle::State_Selected)) {
        QColor hover = SuiteTheme::accentBlue().resolve(widget);
        // A row that is both selected and under the pointer gets the stronger tint, as the
        // selection is tested first.
        hover.setAlphaF(option.state & QStyle::State_Selected ? 0.2 : 0.08);
        painter->fillRect(option.rect, hover);
    }
    const QRect content = option.rect.adjusted(m_look.horizontalPadding, m_look.verticalPadding,
                                               -m_look.horizontalPadding, -m_look.verticalPadding);
    const QFontMetrics signatureMetrics(m_look.signatureFont);
    const QFontMetrics descriptionMetrics(m_look.descriptionFont);

    painter->setFont(m_look.signatureFont);
    painter->setPen(SuiteTheme::textPrimary().resolve(widget));
    const QString signature = index.data(Qt::DisplayRole).toString();
    painter->drawText(QRect(content.left(), content.top(), content.width(), signatureMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      signatureMetrics.elidedText(signature, Qt::ElideRight, content.width()));

    painter->setFont(m_look.descriptionFont);
    painter->setPen(SuiteTheme::textSecondary().resolve(widget));
    const QString description = index.data(FunctionListModel::DescriptionRole).toString();
    // Adds the same signature height and line spacing that rowHeight counts, which makes the
    // second line end at the bottom padding.
    const int descriptionTop = content.top() + signatureMetrics.height() + m_look.lineSpacing;
    painter->drawText(QRect(content.left(), descriptionTop, content.width(), descriptionMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      descriptionMetrics.elidedText(description, Qt::ElideRight, content.width()));

    // A list that ends at its last row can leave out the final divider, which would otherwise lie
    // along the frame's edge.
    const bool last = index.row() == index.model()->rowCount() - 1;
    if (!last || m_look.dividerAfterLastRow) {
        painter->setPen(SuiteTheme::dividerColor().resolve(widget));
        // The bottom of a QRect is its last pixel row, so the line stays within this row and the
        // next one does not paint over it.
        const int y = option.rect.bottom();
        painter->drawLine(option.rect.left() + m_look.dividerLeftInset, y,
                          option.rect.right() - m_look.dividerRightInset, y);
    }
    painter->restore();
}
