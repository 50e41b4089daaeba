/*
 * Fills the combo box once from styles(); afterwards only the selection moves. Entries are found
 * by their text and not by their position in styles(), because the separators take up rows too.
 */
#include "uicomponents/ParagraphStylePicker.h"

#include "uicomponents/FontPreviewDelegate.h"

#include <algorithm>

const QList<ParagraphStylePicker::Style>& ParagraphStylePicker::styles() {
    // The names serve as keys: "Body" is the default, and "Heading 4" and "Quote" decide where
    // separators go, so renaming one means changing those places too.
    static const QList<Style> list{
        {"Body", 12, false, false},       {"Title", 18, true, false},     {"Heading 1", 16, true, false},
        {"Heading 2", 14, true, false},   {"Heading 3", 13, true, false}, {"Heading 4", 12, true, false},
        {"Caption", 10, false, true},     {"Quote", 12, false, true},     {"Term", 12, true, false},
        {"Definition", 12, false, false},
    };
    return list;
}

ParagraphStylePicker::ParagraphStylePicker(const QString& selectedStyle, int width, QWidget* parent)
    : QComboBox(parent) {
    setObjectName(QStringLiteral("paragraphStylePicker"));
    QFont base = font();
    base.setPixelSize(11);
    setFont(base);
    setFixedWidth(width);
    setFocusPolicy(Qt::TabFocus);
    setItemDelegate(new FontPreviewDelegate(18, this));

    for (const Style& style : styles()) {
        const QString name = QString::fromLatin1(style.name);
        addItem(name);
        QFont preview = base;
        // Title at 18 and Heading 1 at 16 are both previewed at 14, while Caption keeps its 10.
        preview.setPixelSize(std::min(style.size, previewSizeLimit));
        preview.setBold(style.bold);
        preview.setItalic(style.italic);
        setItemData(count() - 1, preview, Qt::FontRole);
        // A separator is a row of its own: Heading 4 is row 5, the separator row 6 and Caption row
        // 7.
        if (name == u"Heading 4" || name == u"Quote")
            insertSeparator(count());
    }
    setSelectedStyle(selectedStyle);

    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            emit styleChosen(itemText(index));
    });
}

void ParagraphStylePicker::setSelectedStyle(const QString& style) {
    const QString wanted = style.isEmpty() ? QStringLiteral("Body") : style;
    // An unknown name gives -1 and so clears the selection.
    if (currentText() != wanted)
        setCurrentIndex(findText(wanted, Qt::MatchExactly | Qt::MatchCaseSensitive));
}
