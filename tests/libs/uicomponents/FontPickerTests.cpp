/*
 * Checks the font, size, style and variant pickers through their combo box interface. User choices
 * are imitated by emitting activated directly or by typing into the size box, and the picker's own
 * signal is then counted. Family and style lists are read from QFontDatabase at run time, so the
 * expected counts depend on the fonts installed.
 */
#include "uicomponents/FontPreviewDelegate.h"
#include "uicomponents/FontSizePicker.h"
#include "uicomponents/FontVariantPicker.h"
#include "KitTestSupport.h"
#include "uicomponents/ParagraphStylePicker.h"
#include "support/QtPrinters.h"
#include "uicomponents/SystemFontPicker.h"

#include <QFontDatabase>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

// Types into the size box as a user does and presses Return.
void typeSize(FontSizePicker& picker, const QString& text) {
    QLineEdit* edit = picker.lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    edit->setText(text); // typed text, without the list's inline completion
    // setText clears the modified flag, so it is set by hand to make the text count as typed.
    edit->setModified(true);
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace

TEST(FontSizePicker, TypedSizesRoundToHalfStepsOrRevert) {
    FontSizePicker picker(12);
    ASSERT_TRUE(showActive(&picker));
    EXPECT_EQ(picker.size(), QSize(60, 21));
    QSignalSpy changes(&picker, &FontSizePicker::sizeChanged);

    typeSize(picker, QStringLiteral("12.3"));
    ASSERT_EQ(changes.size(), 1);
    // 12.3 doubled is 24.6, which rounds to 25 and halves to 12.5. Halves are exact in binary, so
    // a plain equality is enough.
    EXPECT_EQ(changes.at(0).at(0).toDouble(), 12.5);
    EXPECT_EQ(picker.fontSize(), 12.5);
    EXPECT_EQ(picker.currentText(), QStringLiteral("12.5"));

    // Within 0.1 of the size: nothing happens and the text stays.
    typeSize(picker, QStringLiteral("12.6"));
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(picker.currentText(), QStringLiteral("12.6"));

    // In order: below the range, above it, written with a comma, not a number, empty, and too
    // large for a double.
    for (const char* bad : {"0.5", "1000", "12,5", "abc", "", "1e400"}) {
        SCOPED_TRACE(bad);
        typeSize(picker, QString::fromLatin1(bad));
        // The box goes back to the whole part of the size, while the size itself keeps its half.
        EXPECT_EQ(picker.currentText(), QStringLiteral("12"));
        EXPECT_EQ(picker.fontSize(), 12.5);
    }
    EXPECT_EQ(changes.size(), 1);

    typeSize(picker, QStringLiteral(" 12.75\t"));
    // The space and tab are ignored; 12.75 doubled is 25.5, which rounds up to 26 and gives 13.
    EXPECT_EQ(picker.fontSize(), 13);
    EXPECT_EQ(picker.currentText(), QStringLiteral("13"));
    // The bounds are inclusive: 999 and 1 are accepted, while 1000 and 0.5 were refused above.
    typeSize(picker, QStringLiteral("999"));
    EXPECT_EQ(picker.fontSize(), 999);
    typeSize(picker, QStringLiteral("1"));
    EXPECT_EQ(picker.fontSize(), 1);
}

TEST(FontSizePicker, OffersTheStandardSizesAndFollowsTheOwner) {
    EXPECT_EQ(FontSizePicker(12.7).currentText(), QStringLiteral("12"));
    FontSizePicker picker(12);
    QStringList items;
    for (int i = 0; i < picker.count(); ++i)
        items << picker.itemText(i);
    EXPECT_EQ(items.join(u' '), QStringLiteral("9 10 11 12 13 14 18 24 36 48 64 72 96"));

    // Choosing the size it has commits nothing.
    QSignalSpy changes(&picker, &FontSizePicker::sizeChanged);
    // Index 3 is 12, the current size; index 8 further down is 36.
    emit picker.activated(3);
    EXPECT_EQ(changes.size(), 0);
    emit picker.activated(8);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.at(0).at(0).toDouble(), 36);
    // The modified flag makes the text look like a pending edit, yet applyText must not report a
    // size that has not changed.
    picker.lineEdit()->setModified(true);
    picker.applyText(); // the action that follows reads 36 again
    EXPECT_EQ(changes.size(), 1);

    picker.setFontSize(10.5);
    EXPECT_EQ(picker.currentText(), QStringLiteral("10"));
    // A size set by the owner is shown cut to a whole number and is not sent back as a change.
    EXPECT_EQ(changes.size(), 1);
}

TEST(SystemFontPicker, ListsFamiliesAndAddsAMissingOneLast) {
    const QStringList families = QFontDatabase::families();
    ASSERT_FALSE(families.isEmpty());
    SystemFontPicker picker(families.first());
    EXPECT_EQ(picker.width(), 160);
    EXPECT_EQ(picker.count(), families.size());
    EXPECT_EQ(picker.selectedFont(), families.first());
    // Entries carry their family for the delegate, not a loaded font.
    const QModelIndex first = picker.model()->index(0, 0);
    EXPECT_FALSE(first.data(Qt::FontRole).isValid());
    EXPECT_EQ(FontPreviewDelegate::previewFont(first, QFont()).family(), picker.itemText(0));

    // As tall as a combo box listing the same names, whose widths it never measures.
    QComboBox listing;
    listing.setFont(picker.font());
    listing.addItems(families);
    EXPECT_EQ(picker.sizeHint().height(), listing.sizeHint().height());
    EXPECT_EQ(picker.minimumSizeHint().height(), listing.minimumSizeHint().height());

    picker.setSelectedFont(QStringLiteral("No Such Family"));
    EXPECT_EQ(picker.count(), families.size() + 1);
    EXPECT_EQ(picker.currentIndex(), picker.count() - 1);
    EXPECT_EQ(picker.selectedFont(), QStringLiteral("No Such Family"));
    // The delegate is told not to preview this row in its own family, since no such font is
    // installed.
    EXPECT_FALSE(
        picker.model()->index(picker.count() - 1, 0).data(FontPreviewDelegate::familyPreviewRole).toBool());

    QSignalSpy chosen(&picker, &SystemFontPicker::selectedFontChanged);
    // setCurrentIndex does not emit activated, so the one report counted below comes from the
    // explicit emit that stands for the user.
    picker.setCurrentIndex(0);
    emit picker.activated(0);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), picker.itemText(0));
}

TEST(ParagraphStylePicker, PreviewsEachStyleAndOnlyReportsAChoice) {
    // The braces matter: with parentheses this line would declare a function. An empty style name
    // shows as Body.
    ParagraphStylePicker picker{QString()};
    EXPECT_EQ(picker.width(), 110);
    EXPECT_EQ(picker.currentText(), QStringLiteral("Body"));
    ASSERT_EQ(picker.count(), 12);
    // QComboBox marks its separator rows with this description. They take up rows 6 and 9, so the
    // 12 rows hold ten styles.
    EXPECT_EQ(picker.itemData(6, Qt::AccessibleDescriptionRole).toString(), QStringLiteral("separator"));
    EXPECT_EQ(picker.itemData(9, Qt::AccessibleDescriptionRole).toString(), QStringLiteral("separator"));

    struct Case {
        const char* name;
        int size;
        bool bold;
        bool italic;
    };
    const Case cases[] = {{"Caption", 10, false, true},
                          {"Quote", 12, false, true},
                          {"Term", 12, true, false},
                          {"Definition", 12, false, false},
                          {"Title", 14, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int i = picker.findText(QString::fromLatin1(c.name));
        const QFont f = picker.itemData(i, Qt::FontRole).value<QFont>();
        EXPECT_EQ(f.pixelSize(), c.size);
        EXPECT_EQ(f.bold(), c.bold);
        EXPECT_EQ(f.italic(), c.italic);
    }

    QSignalSpy chosen(&picker, &ParagraphStylePicker::styleChosen);
    emit picker.activated(picker.findText(QStringLiteral("Quote")));
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), QStringLiteral("Quote"));
    picker.setSelectedStyle(QString());
    EXPECT_EQ(picker.currentText(), QStringLiteral("Body"));
}

TEST(FontVariantPicker, ListsTheFamilysStylesOrRegular) {
    FontVariantPicker none(QStringLiteral("No Such Family"), QStringLiteral("Regular"));
    ASSERT_EQ(none.count(), 1);
    EXPECT_EQ(none.itemText(0), QStringLiteral("Regular"));
    EXPECT_EQ(none.width(), 100);

    const QString family = QFontDatabase::families().first();
    const QStringList styles = QFontDatabase::styles(family);
    none.setFontFamily(family);
    // A family without styles still gets one row. The explicit type is needed because 1 is an int
    // and size() is not.
    EXPECT_EQ(none.count(), std::max<qsizetype>(1, styles.size()));
    if (!styles.isEmpty()) {
        none.setSelectedVariant(styles.last());
        EXPECT_EQ(none.selectedVariant(), styles.last());
    }
}

TEST(FontPickers, RenderInLightAndDarkPalettes) {
    for (const QPalette& palette : {lightTestPalette(), darkTestPalette()}) {
        SystemFontPicker fonts(QFontDatabase::families().first());
        FontSizePicker sizes(12);
        // The casts give both pointers one type, which the braced list needs to be deduced.
        for (QWidget* w : {static_cast<QWidget*>(&fonts), static_cast<QWidget*>(&sizes)}) {
            w->setPalette(palette);
            w->adjustSize();
            const QImage image = renderWidget(*w, palette.color(QPalette::Window));
            EXPECT_EQ(image.size(), w->size());
            // Something is drawn: not every pixel is the background.
            bool drawn = false;
            // Checking drawn in both loops stops at the first differing pixel and keeps a later
            // background pixel from setting it back to false.
            for (int x = 0; x < image.width() && !drawn; ++x)
                for (int y = 0; y < image.height() && !drawn; ++y)
                    drawn = image.pixelColor(x, y) != palette.color(QPalette::Window);
            EXPECT_TRUE(drawn) << w->objectName().toStdString();
        }
    }
}
