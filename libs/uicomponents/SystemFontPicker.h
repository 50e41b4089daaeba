#pragma once

#include <QComboBox>

// A pop-up of every installed font family, each entry drawn in its own family
// (on demand, see FontPreviewDelegate), bound to the selected family name. A
// family that is not installed is shown as an extra, last, plain entry. It is
// as wide as its caller makes it, so its size hints never measure the names.
class SystemFontPicker : public QComboBox {
    Q_OBJECT
public:
    explicit SystemFontPicker(const QString& selectedFont = {}, int width = 160, QWidget* parent = nullptr);

    QString selectedFont() const { return currentText(); }
    // Brings the pop-up to the bound value; emits nothing.
    void setSelectedFont(const QString& family);

    // A combo box's hints for its font alone: the height of one line of text
    // in the style's frame (the width is the caller's).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The user chose a family.
    void selectedFontChanged(const QString& family);
};
