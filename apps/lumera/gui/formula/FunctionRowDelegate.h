#pragma once

#include <QFont>
#include <QStyledItemDelegate>

// Draws one catalogue entry as two lines: the signature in a monospaced font
// in the primary text colour, the description below it in the secondary
// colour, with a divider under the row. Every row has the same height, so a
// view may lay rows out lazily (uniform item sizes).
class FunctionRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    struct Look {
        QFont signatureFont;
        QFont descriptionFont;
        int horizontalPadding = 16;
        int verticalPadding = 8;
        int lineSpacing = 2;
        int dividerLeftInset = 16;
        int dividerRightInset = 0;
        bool dividerAfterLastRow = true;
    };

    explicit FunctionRowDelegate(Look look, QObject* parent = nullptr);

    int rowHeight() const;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    Look m_look;
};
