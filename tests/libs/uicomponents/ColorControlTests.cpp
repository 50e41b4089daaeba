/*
 * Drives the colour controls with synthetic mouse clicks and checks the signals sent, the stored
 * colour and the painted pixels. A click may open a QColorDialog, which the tests find among the
 * top-level windows, then set and accept in code. A signal spy stays attached until its test ends,
 * so its count adds up from step to step.
 */
#include "uicomponents/HighlightColorPicker.h"
#include "KitTestSupport.h"
#include "uicomponents/NativeColorWell.h"
#include "support/QtPrinters.h"
#include "themes/SuiteTheme.h"
#include "uicomponents/ToolbarColorButton.h"

#include <QFrame>
#include <QSignalSpy>
#include <QTest>

namespace {

// Each pass closes the first visible dialog found and lets pending events run. The loop ends only
// when no colour dialog is visible, so a later test cannot pick up a stale one.
void closeChoosers() {
    while (QColorDialog* d = openChooser()) {
        d->close();
        QApplication::processEvents();
    }
}

} // namespace

TEST(NativeColorWell, PicksStoreTheColourThenReportIt) {
    QWidget window;
    window.setPalette(lightTestPalette());
    NativeColorWell well(Qt::red, 32, 22, &window);
    EXPECT_EQ(well.size(), QSize(32, 22));
    ASSERT_TRUE(showActive(&window));
    QSignalSpy picks(&well, &NativeColorWell::colorChanged);

    well.setColor(Qt::red);
    well.setColor(Qt::blue);
    // Setting the colour from code, whether equal or new, sends no signal.
    EXPECT_EQ(picks.size(), 0);
    const QImage image = renderWidget(well);
    EXPECT_EQ(image.pixelColor(16, 11), QColor(Qt::blue));

    QColor seenInSlot;
    // Reading the colour inside the slot checks the order: the well must store the new colour
    // before it emits.
    QObject::connect(&well, &NativeColorWell::colorChanged, &well, [&] { seenInSlot = well.color(); });
    QTest::mouseClick(&well, Qt::LeftButton);
    QColorDialog* chooser = openChooser();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->currentColor(), QColor(Qt::blue));
    chooser->setCurrentColor(Qt::green);
    chooser->accept();
    ASSERT_EQ(picks.size(), 1);
    EXPECT_EQ(picks.at(0).at(0).value<QColor>(), QColor(Qt::green));
    EXPECT_EQ(seenInSlot, QColor(Qt::green));
    closeChoosers();
}

TEST(ToolbarColorButton, BottomStripOpensTheChooserAboveItAppliesAgain) {
    QWidget window;
    window.setPalette(lightTestPalette());
    QFont font;
    font.setPixelSize(12);
    ToolbarColorButton button(QStringLiteral("A"), font, Qt::red, false, &window);
    ASSERT_TRUE(showActive(&window));
    EXPECT_EQ(button.size(), QSize(34, 30));
    QSignalSpy changes(&button, &ToolbarColorButton::colorChange);

    // The button is 30 high, so this click is at y 15, above the strip, and reports the current
    // colour without a dialog.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(17, 30 - 15));
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.at(0).at(0).value<QColor>(), QColor(Qt::red));
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(3, 30 - 10)); // the strip's upper bound is outside
    EXPECT_EQ(changes.size(), 2);
    EXPECT_FALSE(openChooser());

    // At y 25 the click is inside the strip. Opening the dialog reports nothing by itself; the
    // third report comes with accept.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(30, 30 - 5));
    QColorDialog* chooser = openChooser();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(changes.size(), 2);
    chooser->setCurrentColor(Qt::blue);
    chooser->accept();
    ASSERT_EQ(changes.size(), 3);
    EXPECT_EQ(button.color(), QColor(Qt::blue));
    closeChoosers();
}

TEST(ToolbarColorButton, DrawsTheShownColourOnBarAndLabel) {
    QFont font;
    font.setPixelSize(14);
    font.setBold(true);
    for (const QPalette& palette : {lightTestPalette(), darkTestPalette()}) {
        ToolbarColorButton button(QStringLiteral("▇"), font, Qt::red);
        button.setPalette(palette);
        button.updateColor(Qt::red, QColor(Qt::blue), false);
        QImage image = renderWidget(button, palette.color(QPalette::Window));
        // The bar: 26 by 5, 3 above the bottom edge, centred.
        EXPECT_EQ(image.pixelColor(17, 30 - 3 - 3), QColor(Qt::blue));
        // With a width of 34 the bar covers x 4 to 29 and y 22 to 26, so y 29 lies below it and,
        // in the next check, x 2 lies to its left.
        EXPECT_EQ(image.pixelColor(17, 30 - 1), palette.color(QPalette::Window));
        EXPECT_EQ(image.pixelColor(2, 30 - 5), palette.color(QPalette::Window));
        EXPECT_EQ(button.labelColor(), QColor(Qt::blue));

        // With no second colour the bar falls back to the first one, while the label takes the
        // palette's text colour instead of following the bar.
        button.updateColor(Qt::red, std::nullopt, true);
        image = renderWidget(button, palette.color(QPalette::Window));
        EXPECT_EQ(image.pixelColor(17, 30 - 3 - 3), QColor(Qt::red));
        EXPECT_EQ(button.labelColor(), palette.color(QPalette::Text));
    }
}

TEST(HighlightColorPicker, PaletteChoicesAndOneClickApply) {
    QWidget window;
    window.setPalette(lightTestPalette());
    HighlightColorPicker picker(QColor(), &window);
    ASSERT_TRUE(showActive(&window));
    EXPECT_EQ(picker.size(), QSize(40, 30));
    QSignalSpy requests(&picker, &HighlightColorPicker::colorChangeRequested);

    // Fresh: a dashed outline, no fill in the swatch's middle.
    QImage image = renderWidget(picker);
    EXPECT_EQ(image.pixelColor(13, 8), QColor(Qt::white));

    // With no colour chosen yet, the left half has nothing to apply and opens the palette instead.
    QTest::mouseClick(&picker, Qt::LeftButton, {}, QPoint(10, 15));
    QFrame* popup = picker.palettePopup();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->width(), 150);
    auto* green = popup->findChild<QAbstractButton*>(QStringLiteral("Green"));
    ASSERT_TRUE(green);
    EXPECT_EQ(green->size(), QSize(28, 28));
    auto* cyan = popup->findChild<QAbstractButton*>(QStringLiteral("Cyan"));
    // Buttons 28 wide with a gap of 6 give a step of 34.
    EXPECT_EQ(cyan->x() - green->x(), 34);
    green->click();
    ASSERT_EQ(requests.size(), 1);
    const QColor greenColor = HighlightColorPicker::presetColors().at(1).color;
    EXPECT_EQ(requests.at(0).at(0).value<QColor>(), greenColor);
    EXPECT_EQ(picker.color(), greenColor);
    EXPECT_FALSE(picker.palettePopup());
    image = renderWidget(picker);
    EXPECT_TRUE(near(image.pixelColor(8, 8), greenColor));

    // With a highlight set the left half asks for removal and leaves the colour.
    QTest::mouseClick(&picker, Qt::LeftButton, {}, QPoint(10, 15));
    ASSERT_EQ(requests.size(), 2);
    EXPECT_FALSE(requests.at(1).at(0).value<QColor>().isValid());
    EXPECT_EQ(picker.color(), greenColor);

    QTest::mouseClick(&picker, Qt::LeftButton, {}, QPoint(33, 15));
    ASSERT_TRUE(picker.palettePopup());
    picker.palettePopup()->findChild<QAbstractButton*>(QStringLiteral("noHighlight"))->click();
    EXPECT_FALSE(picker.color().isValid());
    ASSERT_EQ(requests.size(), 3);
    image = renderWidget(picker);
    // The removed green is still remembered and shown at 40 percent over white: a channel of 0
    // becomes 0.6 * 255, or 153.
    EXPECT_TRUE(near(image.pixelColor(8, 8), blend(greenColor, Qt::white, 0.4)));
    QTest::mouseClick(&picker, Qt::LeftButton, {}, QPoint(10, 15));
    ASSERT_EQ(requests.size(), 4);
    // The remembered green is applied again straight away, unlike the first click, which had no
    // colour to reuse.
    EXPECT_EQ(requests.at(3).at(0).value<QColor>(), greenColor);
}

TEST(HighlightColorPicker, SelectionToleranceIgnoresAlpha) {
    const QColor yellow = HighlightColorPicker::presetColors().at(0).color;
    const QColor orange = HighlightColorPicker::presetColors().at(4).color;
    EXPECT_TRUE(HighlightColorPicker::matches(QColor::fromRgbF(1.0, 0.96, 0.41), yellow));
    EXPECT_FALSE(HighlightColorPicker::matches(QColor::fromRgbF(1.0, 0.88, 0.4), yellow));
    // A green level of 0.88 is outside the tolerance of both presets, so a colour may match
    // neither.
    EXPECT_FALSE(HighlightColorPicker::matches(QColor::fromRgbF(1.0, 0.88, 0.4), orange));
    EXPECT_TRUE(HighlightColorPicker::matches(QColor::fromRgbF(1.0, 0.95, 0.4, 0.2), yellow));
    EXPECT_FALSE(HighlightColorPicker::matches(QColor(), yellow));
}
