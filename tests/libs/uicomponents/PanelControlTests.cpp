/*
 * Checks panel and toolbar widgets by their geometry, their signals and single painted pixels, in
 * several tests under both a light and a dark palette. Expected colours come mostly from
 * SuiteTheme, with translucent tints worked out by blend. Where the position of a child matters,
 * the layout is activated or the widget shown first, since children have no final geometry before
 * that.
 */
#include "uicomponents/EmptyStateView.h"
#include "uicomponents/InspectorAccordion.h"
#include "uicomponents/InspectorPanel.h"
#include "uicomponents/KitPrimitives.h"
#include "KitTestSupport.h"
#include "support/QtPrinters.h"
#include "uicomponents/SuiteStatusBar.h"
#include "themes/SuiteTheme.h"
#include "uicomponents/TbHoverButton.h"
#include "uicomponents/TbTextButton.h"
#include "uicomponents/UndoBox.h"
#include "uicomponents/WindowAccessor.h"
#include "uicomponents/ZoomControl.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

TEST(UndoBoxAndWindowAccessor, SharedTargetAndAppearanceOverride) {
    EXPECT_EQ(UndoBox::shared(), UndoBox::shared());

    QWidget window;
    window.setPalette(lightTestPalette());
    QWidget child(&window);
    EXPECT_EQ(SuiteTheme::windowBg().resolve(&child), QColor(0xF5, 0xF5, 0xF7));
    // apply is handed the child but changes its window, as the palette and property checks below
    // show.
    WindowAccessor(std::nullopt, WindowAccessor::Appearance::Dark).apply(&child);
    EXPECT_EQ(SuiteTheme::windowBg().resolve(&child), QColor(0x1E, 0x1E, 0x1E));
    WindowAccessor(QColor(Qt::red)).apply(&child);
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor(Qt::red));
    // An accessor with nothing set undoes both: the appearance property is removed and the
    // window's colour returns to the application's.
    WindowAccessor().apply(&child);
    EXPECT_FALSE(window.property(SuiteTheme::appearanceProperty).isValid());
    EXPECT_EQ(window.palette().color(QPalette::Window), QApplication::palette().color(QPalette::Window));
}

TEST(ZoomControl, ShowsTheTruncatedPercentWithinItsBounds) {
    ZoomControl zoom;
    struct Case {
        double zoom;
        const char* text;
    };
    // The percent is cut, not rounded: 0.999 gives 99.9 and shows 99%. Zooms outside 0.25 to 4 are
    // pulled to the nearer bound, so 0.1 shows 25% and 9 shows 400%.
    const Case cases[] = {{1, "100%"},     {0.25, "25%"}, {4, "400%"}, {0.999, "99%"},
                          {1.255, "125%"}, {0.1, "25%"},  {9, "400%"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        zoom.setZoom(c.zoom);
        EXPECT_EQ(zoom.findChild<QLabel*>(QStringLiteral("zoomPercent"))->text(),
                  QString::fromLatin1(c.text));
    }
    EXPECT_EQ(zoom.slider()->width(), 100);

    QSignalSpy changes(&zoom, &ZoomControl::zoomChanged);
    // The loop left the zoom at 4, so this is a real change, and setting it from code still sends
    // no signal.
    zoom.setZoom(1);
    EXPECT_EQ(changes.size(), 0);
    // Moving the slider counts as the user's change: it is reported once, and the top of its range
    // means a zoom of 4.
    zoom.slider()->setValue(zoom.slider()->maximum());
    ASSERT_EQ(changes.size(), 1);
    EXPECT_DOUBLE_EQ(zoom.zoom(), 4.0);
    EXPECT_EQ(zoom.percentText(), QStringLiteral("400%"));
}

TEST(ToolbarButtons, HoverActiveAndSizes) {
    for (const QPalette& palette : {lightTestPalette(), darkTestPalette()}) {
        const bool dark = SuiteTheme::isDark(palette);
        TbHoverButton active(QStringLiteral("tablecells"), QStringLiteral("Grid"), true);
        active.setPalette(palette);
        EXPECT_EQ(active.size(), QSize(28, 24));
        EXPECT_EQ(active.toolTip(), QStringLiteral("Grid"));
        const QColor blue = SuiteTheme::accentBlue().resolve(dark);
        QImage image = renderWidget(active, palette.color(QPalette::Window));
        // Two pixels in from the left edge only the background shows, not the symbol: 15 percent
        // blue over the window colour. near allows 3 per channel for rounding.
        EXPECT_TRUE(near(image.pixelColor(2, 12), blend(blue, palette.color(QPalette::Window), 0.15)));
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&active, &enter);
        // Hovering must not change an active button, so the background stays the accent at 0.15.
        // Its alpha is part of the comparison.
        EXPECT_EQ(active.backgroundColor(), [&] {
            QColor c = blue;
            c.setAlphaF(0.15);
            return c;
        }());
        EXPECT_EQ(active.symbolColor(), blue);

        TbHoverButton plain(QStringLiteral("tablecells"), QStringLiteral("Grid"));
        plain.setPalette(palette);
        image = renderWidget(plain, palette.color(QPalette::Window));
        // Without hover an inactive button paints no background of its own; the grey tint appears
        // only after the enter event.
        EXPECT_EQ(image.pixelColor(2, 12), palette.color(QPalette::Window));
        QApplication::sendEvent(&plain, &enter);
        image = renderWidget(plain, palette.color(QPalette::Window));
        EXPECT_TRUE(near(image.pixelColor(2, 12),
                         blend(QColor(0x80, 0x80, 0x80), palette.color(QPalette::Window), 0.15)));
        EXPECT_EQ(plain.symbolColor(), SuiteTheme::textPrimary().resolve(dark));
    }

    TbTextButton one(QStringLiteral("B"), QStringLiteral("Bold"));
    // A one-letter label keeps the minimum width of 24; longer text widens the button but not its
    // height.
    EXPECT_EQ(one.sizeHint(), QSize(24, 24));
    TbTextButton wide(QStringLiteral("Conditional Formatting"), QStringLiteral("Formats"));
    EXPECT_GT(wide.sizeHint().width(), 24);
    EXPECT_EQ(wide.sizeHint().height(), 24);
    QSignalSpy clicks(&one, &QAbstractButton::clicked);
    QTest::mouseClick(&one, Qt::LeftButton, {}, QPoint(12, 12));
    EXPECT_EQ(clicks.size(), 1);
}

TEST(InspectorAccordion, HeaderTogglesAndContentIsBuiltOnlyWhenExpanded) {
    int builds = 0;
    // The builder counts its calls, which shows when the content is made. The section is created
    // collapsed, so neither construction nor show may call it.
    InspectorAccordion section(QStringLiteral("Fill"), false, [&] {
        ++builds;
        return QList<QWidget*>{new QLabel(QStringLiteral("one")), new QLabel(QStringLiteral("two"))};
    });
    section.resize(250, 200);
    section.show();
    EXPECT_FALSE(section.contentArea());
    EXPECT_EQ(builds, 0);
    EXPECT_EQ(section.chevron(), QStringLiteral("chevron.right"));
    EXPECT_EQ(section.findChild<QLabel*>(QStringLiteral("accordionTitle"))->font().capitalization(),
              QFont::AllUppercase);

    QSignalSpy toggles(&section, &InspectorAccordion::expandedChanged);
    QAbstractButton* header = section.header();
    EXPECT_EQ(header->x(), 12);
    // Three pixels from the right end, and later four from the left, show that the header takes
    // clicks across its width.
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(header->width() - 3, header->height() / 2));
    ASSERT_EQ(toggles.size(), 1);
    EXPECT_TRUE(section.isExpanded());
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(section.chevron(), QStringLiteral("chevron.down"));
    ASSERT_TRUE(section.contentArea());
    // The new content may not have been laid out yet; activating the layout here places the labels
    // without waiting for the event loop.
    section.contentArea()->layout()->activate();
    const QList<QLabel*> children = section.contentArea()->findChildren<QLabel*>();
    ASSERT_EQ(children.size(), 2);
    EXPECT_EQ(children[1]->y() - (children[0]->y() + children[0]->height()), 8);
    EXPECT_EQ(children[0]->y(), 4);

    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(4, header->height() / 2));
    EXPECT_FALSE(section.contentArea());
    EXPECT_EQ(toggles.size(), 2);
}

TEST(InspectorPanel, FixedWidthScrollingBodyAndClose) {
    for (const QPalette& palette : {lightTestPalette(), darkTestPalette()}) {
        InspectorPanel panel;
        panel.setPalette(palette);
        // Twenty open sections are far taller than the 300 pixels given below, which forces the
        // body to scroll.
        for (int i = 0; i < 20; ++i)
            panel.addSection(new InspectorAccordion(QStringLiteral("Section %1").arg(i), true, [] {
                return QList<QWidget*>{new QLabel(QStringLiteral("a very long line of content to show"))};
            }));
        panel.resize(600, 300);
        panel.show();
        EXPECT_EQ(panel.width(), 250);
        EXPECT_TRUE(panel.scrollArea()->verticalScrollBar()->maximum() > 0);
        EXPECT_EQ(panel.closeButton()->toolTip(), QStringLiteral("Hide Inspector"));

        const QImage image = renderWidget(panel);
        EXPECT_EQ(image.pixelColor(0, 150), SuiteTheme::dividerColor().resolve(palette));
        EXPECT_EQ(image.pixelColor(200, 4), SuiteTheme::windowBg().resolve(palette));

        QSignalSpy shows(&panel, &InspectorPanel::showInspectorChanged);
        panel.closeButton()->click();
        panel.closeButton()->click();
        // The second click finds the inspector already hidden and reports nothing.
        ASSERT_EQ(shows.size(), 1);
        EXPECT_FALSE(shows.at(0).at(0).toBool());
        EXPECT_FALSE(panel.showInspector());
    }
}

TEST(StatusBarAndEmptyState, SpacingDividerAndCentring) {
    for (const QPalette& palette : {lightTestPalette(), darkTestPalette()}) {
        SuiteStatusBar bar;
        bar.setPalette(palette);
        auto* a = new QLabel(QStringLiteral("Ready"));
        auto* b = new QLabel(QStringLiteral("Sum: 3"));
        bar.addItem(a);
        bar.addItem(b);
        bar.addStretch();
        bar.resize(400, 30);
        bar.show();
        bar.layout()->activate();
        EXPECT_EQ(b->x() - (a->x() + a->width()), 16);
        EXPECT_EQ(a->x(), 12);
        const QImage image = renderWidget(bar);
        EXPECT_EQ(image.pixelColor(200, 0), SuiteTheme::dividerColor().resolve(palette));
        EXPECT_EQ(image.pixelColor(390, 15), SuiteTheme::windowBg().resolve(palette));

        EmptyStateView empty(QStringLiteral("tablecells"), QStringLiteral("No Sheet"),
                             QStringLiteral("Add one"));
        empty.setPalette(palette);
        empty.resize(600, 500);
        empty.show();
        empty.layout()->activate();
        const QRect symbol = empty.symbolView()->geometry();
        const QRect title = empty.titleLabel()->geometry();
        const QRect subtitle = empty.subtitleLabel()->geometry();
        EXPECT_EQ(symbol.size(), QSize(48, 48));
        // QRect::bottom() is top plus height minus 1, hence the extra 1. A symbol at y 100 and 48
        // high has bottom 147; a title at 160 then gives 160 - 147 - 1 = 12.
        EXPECT_EQ(title.top() - symbol.bottom() - 1, 12);
        EXPECT_EQ(subtitle.top() - title.bottom() - 1, 12);
        // center() gives whole pixels: a 48 wide symbol at x 276 covers 276 to 323 and reports
        // 299, so a difference of 1 is allowed.
        EXPECT_NEAR(symbol.center().x(), 300, 1);
        // The symbol, title and subtitle are centred as one block around 250, half the height of
        // 500.
        EXPECT_NEAR((symbol.top() + subtitle.bottom()) / 2.0, 250, 12);
        EXPECT_EQ(empty.titleLabel()->palette().color(QPalette::WindowText),
                  SuiteTheme::textPrimary().resolve(palette));
    }
}
