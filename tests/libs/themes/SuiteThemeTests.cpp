/*
 * Checks hex colour parsing, theme colours and fonts, and the small theme widgets against literal
 * values. Colours are resolved from a widget, a palette or a plain dark flag, so several tests try
 * both a light and a dark palette. Painted widgets are drawn into a transparent image and judged
 * by single pixels.
 */
#include "themes/GlassBackground.h"
#include "support/GuiTestEnvironment.h"
#include "themes/HexStringColor.h"
#include "themes/PressRecess.h"
#include "support/QtPrinters.h"
#include "themes/SuiteDivider.h"
#include "themes/SuiteTheme.h"

#include <QImage>
#include <QLabel>
#include <QTest>
#include <QWidget>

namespace {

// Turns a missing colour into the text none and a present one into red, green, blue, alpha, so
// both outcomes of a parse can be compared as one string.
QString describe(const std::optional<QColor>& c) {
    if (!c)
        return QStringLiteral("none");
    return QStringLiteral("%1,%2,%3,%4").arg(c->red()).arg(c->green()).arg(c->blue()).arg(c->alpha());
}

QImage render(QWidget& w) {
    QImage image(w.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    w.render(&image);
    return image;
}

} // namespace

TEST(SuiteTheme, HexStringColours) {
    struct Case {
        const char16_t* text;
        const char* expected;
    };
    // Six digits give an opaque colour and eight put the alpha first: 80FF0000 has alpha 0x80,
    // which is 128. An alpha of 00 comes back as 255 instead. 0x1234 has six characters, but x is
    // no hex digit, so it yields none.
    const Case cases[] = {
        {u"#1E1E1E", "30,30,30,255"},
        {u"  ff8800\n", "255,136,0,255"},
        {u"80FF0000", "255,0,0,128"},
        {u"#80FF0000", "255,0,0,128"},
        {u"00FF0000", "255,0,0,255"},
        {u"#00FF00", "0,255,0,255"},
        {u"FFF", "none"},
        {u"#1234567", "none"},
        {u"##123456", "none"},
        {u"", "none"},
        {u"ZZZZZZ", "none"},
        {u"12ZZ56", "none"},
        {u"GGGGGGGG", "none"},
        {u"0x1234", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(describe(colorFromHexString(c.text)), QString::fromLatin1(c.expected));
    }
}

TEST(SuiteTheme, ColoursFollowTheWidgetsAppearance) {
    QWidget light;
    light.setPalette(lightTestPalette());
    QWidget dark;
    dark.setPalette(darkTestPalette());
    EXPECT_EQ(SuiteTheme::windowBg().resolve(&light), QColor(0xF5, 0xF5, 0xF7));
    EXPECT_EQ(SuiteTheme::windowBg().resolve(&dark), QColor(0x1E, 0x1E, 0x1E));
    EXPECT_EQ(SuiteTheme::accentBlue().resolve(&dark), QColor(0x0A, 0x84, 0xFF));
    EXPECT_EQ(SuiteTheme::dividerColor().resolve(false), QColor(0xD2, 0xD2, 0xD7));

    // A window's appearance override wins over its palette.
    light.setProperty(SuiteTheme::appearanceProperty, QStringLiteral("dark"));
    EXPECT_EQ(SuiteTheme::textPrimary().resolve(&light), QColor(0xF5, 0xF5, 0xF7));
}

TEST(SuiteTheme, FontsAndLabelStyle) {
    EXPECT_EQ(SuiteTheme::headerFont().pixelSize(), 13);
    EXPECT_EQ(SuiteTheme::headerFont().weight(), QFont::DemiBold);
    EXPECT_EQ(SuiteTheme::labelFont().weight(), QFont::Medium);
    // Comparing addresses checks that repeated calls hand back one font object rather than equal
    // copies.
    EXPECT_EQ(&SuiteTheme::bodyFont(), &SuiteTheme::bodyFont());
    EXPECT_TRUE(SuiteTheme::monoFont().fixedPitch());
    EXPECT_EQ(SuiteTheme::monoFont().styleHint(), QFont::Monospace);
    // QFontInfo describes the font the system matched, while the two checks above read only what
    // was requested.
    EXPECT_TRUE(QFontInfo(SuiteTheme::monoFont()).fixedPitch());

    QWidget parent;
    parent.setPalette(lightTestPalette());
    QLabel label(QStringLiteral("Fill"), &parent);
    SuiteTheme::applyLabelStyle(&label);
    EXPECT_EQ(label.font().capitalization(), QFont::AllUppercase);
    EXPECT_DOUBLE_EQ(label.font().letterSpacing(), 0.5);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0x86, 0x86, 0x8B));
    // The label has to swap its grey when the parent's palette changes, without a second
    // applyLabelStyle call.
    parent.setPalette(darkTestPalette());
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0xA1, 0xA1, 0xA6));
}

TEST(SuiteTheme, DividerSpansItsEdge) {
    for (const QPalette& palette : {lightTestPalette(), darkTestPalette()}) {
        QWidget host;
        host.setPalette(palette);
        host.resize(200, 30);
        // A visible widget gets its resize event at once, so the divider can be checked right
        // after the later resize without running the event loop.
        host.show();
        SuiteDivider leading(&host, Qt::LeftEdge);
        SuiteDivider bottom(&host, Qt::BottomEdge);
        EXPECT_EQ(leading.geometry(), QRect(0, 0, 1, 30));
        EXPECT_EQ(bottom.geometry(), QRect(0, 29, 200, 1));
        host.resize(300, 40);
        EXPECT_EQ(bottom.geometry(), QRect(0, 39, 300, 1));

        const QImage image = render(host);
        const QColor line = SuiteTheme::dividerColor().resolve(palette);
        EXPECT_EQ(image.pixelColor(0, 10), line);
        EXPECT_EQ(image.pixelColor(150, 39), line);
        EXPECT_NE(image.pixelColor(150, 20), line);
    }
}

TEST(SuiteTheme, GlassIsTheWindowColourAtItsOpacity) {
    QWidget host;
    host.setPalette(darkTestPalette());
    host.resize(40, 20);
    GlassBackground glass(&host);
    EXPECT_EQ(glass.geometry(), host.rect());
    QImage image(host.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // DrawChildren alone keeps the widget's background out of the image, so the alpha read below
    // comes from the glass's own painting.
    glass.render(&image, {}, {}, QWidget::DrawChildren);
    const QColor c = image.pixelColor(5, 5);
    // Alpha is stored in eight bits: 0.75 * 255 is 191.25, kept as 191, which reads back as about
    // 0.749.
    EXPECT_NEAR(c.alphaF(), 0.75, 0.01);
}

TEST(SuiteTheme, PressRecessShrinksAndReturns) {
    QWidget host;
    PressRecess recess(&host);
    EXPECT_DOUBLE_EQ(recess.scale(), 1.0);
    recess.setPressed(true);
    EXPECT_TRUE(waitUntil([&] { return recess.scale() == PressRecess::pressedScale; }));
    recess.setPressed(false);
    EXPECT_TRUE(waitUntil([&] { return recess.scale() == 1.0; }));
}
