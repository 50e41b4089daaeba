/*
 * Fills a combo box once, at construction, with the sorted installed families, each row flagged
 * for the preview delegate. The owner's choices arrive through setSelectedFont and the user's
 * through the activated signal, and keeping these two paths apart is what makes owner updates
 * silent.
 */
#include "uicomponents/SystemFontPicker.h"

#include "uicomponents/FontPreviewDelegate.h"

#include <QFontDatabase>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <algorithm>
#include <cmath>

namespace {

void setUpPopUp(QComboBox* box, int width) {
    QFont font = box->font();
    font.setPixelSize(11);
    box->setFont(font);
    box->setFixedWidth(width);
    box->setFocusPolicy(Qt::TabFocus);
}

} // namespace

SystemFontPicker::SystemFontPicker(const QString& selectedFont, int width, QWidget* parent)
    : QComboBox(parent) {
    setObjectName(QStringLiteral("systemFontPicker"));
    setUpPopUp(this, width);
    setItemDelegate(new FontPreviewDelegate(16, this));

    QStringList families = QFontDatabase::families();
    std::sort(families.begin(), families.end()); // character-code order, capitals first
    auto* model = new QStandardItemModel(this);
    for (const QString& family : families) {
        auto* item = new QStandardItem(family);
        item->setData(true, FontPreviewDelegate::familyPreviewRole);
        model->appendRow(item);
    }
    setModel(model);
    // A combo box may select the first row of a new model by itself. Clearing that lets an empty
    // selectedFont show no family at all.
    setCurrentIndex(-1);
    setSelectedFont(selectedFont);

    // Qt emits activated only for a choice made by the user, so setCurrentIndex in setSelectedFont
    // does not come back through here.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            emit selectedFontChanged(itemText(index));
    });
}

QSize SystemFontPicker::sizeHint() const {
    // As a combo box sizes an empty list: measuring every installed family's
    // name (hundreds on a desktop) would only give a width the picker never takes.
    const QFontMetrics& metrics = fontMetrics();
    // Width of seven letters x; a 12.4-pixel line gives a height of max(13, 14) + 2 = 16 before
    // the style adds its frame.
    const QSize text(7 * metrics.horizontalAdvance(u'x'),
                     std::max(int(std::ceil(QFontMetricsF(metrics).height())), 14) + 2);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, this);
}

QSize SystemFontPicker::minimumSizeHint() const {
    return sizeHint();
}

void SystemFontPicker::setSelectedFont(const QString& family) {
    if (currentIndex() >= 0 && currentText() == family)
        return;
    // An added family stays in the list, so asking for it again finds that row instead of adding a
    // second one.
    int index = findText(family, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0 && !family.isEmpty()) {
        addItem(family); // plain: no preview for a family that is not installed
        index = count() - 1;
    }
    setCurrentIndex(index);
}
