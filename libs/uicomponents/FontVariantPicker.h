#pragma once

#include <QComboBox>

// A pop-up of the styles of one font family (Regular, Italic, Bold, ...), each
// drawn in its own face, bound to the selected style name. A family without
// styles offers "Regular".
class FontVariantPicker : public QComboBox {
    Q_OBJECT
public:
    explicit FontVariantPicker(const QString& fontFamily = {}, const QString& selectedVariant = {},
                               int width = 100, QWidget* parent = nullptr);

    QString fontFamily() const { return m_family; }
    // Refills the entries when the family's styles differ from them.
    void setFontFamily(const QString& family);
    QString selectedVariant() const { return currentText(); }
    void setSelectedVariant(const QString& variant);

signals:
    // The user chose a style.
    void variantChanged(const QString& variant);

private:
    void populate();

    QString m_family;
    QString m_bound;
};
