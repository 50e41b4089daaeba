/*
 * Fills a combo box with one family's style names and keeps the wanted style in m_bound, apart
 * from what is shown. populate() rebuilds the entries and then looks m_bound up again, so a style
 * that one family lacks is selected again once a family that has it is set. The setters are
 * silent; variantChanged comes only from a user's pick.
 */
#include "uicomponents/FontVariantPicker.h"

#include "uicomponents/FontPreviewDelegate.h"

#include <QFontDatabase>

namespace {

// The family's style names; a repeated name moves to the end, as the pop-up
// keeps one entry per name.
QStringList styleNames(const QString& family) {
    QStringList names;
    for (const QString& style : QFontDatabase::styles(family)) {
        names.removeAll(style);
        names << style;
    }
    return names;
}

} // namespace

FontVariantPicker::FontVariantPicker(const QString& fontFamily, const QString& selectedVariant, int width,
                                     QWidget* parent)
    : QComboBox(parent), m_family(fontFamily), m_bound(selectedVariant) {
    setObjectName(QStringLiteral("fontVariantPicker"));
    QFont base = font();
    base.setPixelSize(11);
    setFont(base);
    setFixedWidth(width);
    setFocusPolicy(Qt::TabFocus);
    setItemDelegate(new FontPreviewDelegate(16, this));
    populate();

    // activated fires for a user's choice and not for setCurrentIndex(), so refilling the list
    // reports nothing.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return;
        m_bound = itemText(index);
        emit variantChanged(m_bound);
    });
}

void FontVariantPicker::populate() {
    clear();
    for (const QString& style : styleNames(m_family)) {
        addItem(style);
        QFont face = QFontDatabase::font(m_family, style, 11);
        face.setPixelSize(11);
        setItemData(count() - 1, face, Qt::FontRole);
    }
    if (count() == 0)
        addItem(QStringLiteral("Regular"));
    // Adding the first entry to an empty combo box selects it, so the index is set last. A name
    // not in the list gives -1, which leaves nothing selected while m_bound keeps the name.
    setCurrentIndex(findText(m_bound, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void FontVariantPicker::setFontFamily(const QString& family) {
    m_family = family;
    const QStringList expected = styleNames(family);
    QStringList shown;
    for (int i = 0; i < count(); ++i)
        shown << itemText(i);
    if (shown != expected || expected.isEmpty())
        populate();
}

void FontVariantPicker::setSelectedVariant(const QString& variant) {
    m_bound = variant;
    if (currentText() != variant)
        setCurrentIndex(findText(variant, Qt::MatchExactly | Qt::MatchCaseSensitive));
}
