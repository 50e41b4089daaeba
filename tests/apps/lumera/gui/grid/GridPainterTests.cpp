#include "../../core/io/RecordingPdfCanvas.h"
#include "grid/CellTextMeasure.h"
#include "grid/GridPainter.h"
#include "io/pdf/PdfPageSetup.h"
#include "io/pdf/PdfPagination.h"
#include "io/pdf/PdfSheetPainter.h"
#include "model/CellTextFit.h"
#include "model/CellTextFormatter.h"
#include "model/LumeraDocument.h"
#include "model/SheetGeometry.h"
#include "pdf/PdfPainterCanvas.h"
#include "support/FormatCodeCases.h"
#include "support/GuiTestEnvironment.h"

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QPainter>

namespace {

// One picture of the grid, painted the way the view paints it.
struct Picture {
    Sheet sheet{QStringLiteral("S"), 20, 8};
    GridRecord record;
    GridSelection selection;
    QPointF scroll;
    bool dark = false;
    QSize size{600, 400};

    GridPalette palette() const {
        return GridPalette::make(dark ? darkTestPalette() : lightTestPalette(), dark,
                                 record.gridLineColorHex);
    }
    QImage render() const {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::magenta);
        const GridGeometry geometry(record, sheet);
        const GridPalette pal = palette();
        GridPainter painter;
        QPainter p(&image);
        painter.paint(p, GridPainter::Frame{record, sheet, geometry, pal, selection, scroll, QSizeF(size)});
        return image;
    }
    Cell& cell(int col, int row) { return *sheet.cellPtr(row, col); }
};

// The width cell texts are fitted by, for a plain cell at `points`.
double fitWidth(const QString& text, double points = CellFormat::standardFontSize) {
    return CellTextMeasure::width(text, GridPainter::drawnFamily(CellFormat(), std::nullopt),
                                  GridPainter::cellPixels(CellFormat(), points, 1), false, false);
}

QColor at(const QImage& image, int x, int y) {
    return image.pixelColor(x, y);
}

// `top` painted over `bottom`.
QColor over(const QColor& top, const QColor& bottom) {
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
                            float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

bool near(const QColor& a, const QColor& b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

#define EXPECT_COLOR(actual, expected)                                                                       \
    EXPECT_TRUE(near(actual, expected))                                                                      \
        << (actual).name().toStdString() << " != " << (expected).name().toStdString()

// The columns of `area` holding pixels unlike `background` (text ink).
std::pair<int, int> inkSpan(const QImage& image, const QRect& area, const QColor& background) {
    int first = -1, last = -1;
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            if (!near(image.pixelColor(x, y), background, 40)) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

// Cell B2 (column 1, row 1) spans x 150..250, y 48..72 at zoom 1.
const QRect kB2Inside(153, 51, 94, 18);

} // namespace

TEST(GridPainter, GridLineColourFromTheStoredText) {
    struct Case {
        const char* text;
        bool red;
    };
    const Case cases[] = {
        {"D2D2D7", false}, {"#FF0000", true}, {"12345", false}, {"FF0000AA", false}, {"GG0000", false}};
    for (const bool dark : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.text) + (dark ? " dark" : " light"));
            Picture pic;
            pic.dark = dark;
            pic.record.gridLineColorHex = QString::fromLatin1(c.text);
            const QImage image = pic.render();
            const QColor expected = c.red ? QColor(Qt::red) : pic.palette().separator;
            EXPECT_COLOR(at(image, 250, 100), expected); // the line between columns B and C
        }
}

TEST(GridPainter, OneSelectedCellAgainstARange) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Picture pic;
        pic.dark = dark;
        const GridPalette pal = pic.palette();
        pic.cell(1, 1).setFormat([] {
            CellFormat f;
            f.fillColor = QStringLiteral("00FF00");
            return f;
        }());
        pic.selection = {CellPosition{1, 1}, std::nullopt};
        QImage image = pic.render();
        EXPECT_COLOR(at(image, 200, 60), over(pal.selectionTint, pal.sheetBackground)); // tint, not green
        EXPECT_COLOR(at(image, 151, 60), pal.accent);                                   // inset outline
        EXPECT_COLOR(at(image, 249, 60), pal.accent);
        EXPECT_COLOR(at(image, 200, 71), pal.accent);
        EXPECT_FALSE(near(at(image, 252, 73), pal.accent)); // no fill handle

        pic.selection = {CellPosition{1, 1}, CellPosition{2, 2}};
        image = pic.render();
        EXPECT_COLOR(at(image, 200, 60), pal.activeRangeCell); // active cell of a range
        EXPECT_COLOR(at(image, 300, 85), over(pal.selectionTint, pal.sheetBackground)); // others tinted
        EXPECT_COLOR(at(image, 150, 85), pal.accent);                                   // range outline
        EXPECT_COLOR(at(image, 352, 98), pal.accent);                                   // 7-pixel handle
        EXPECT_COLOR(at(image, 347, 93), pal.accent);
        EXPECT_FALSE(near(at(image, 340, 86), pal.accent));

        // The current cell inside the range (a match found in it): it is the
        // one left clear, the corner is tinted like the rest.
        pic.selection = {CellPosition{1, 1}, CellPosition{1, 3}, CellPosition{1, 2}};
        image = pic.render();
        EXPECT_COLOR(at(image, 200, 85), pal.activeRangeCell);
        EXPECT_COLOR(at(image, 200, 60), over(pal.selectionTint, pal.sheetBackground));
        EXPECT_COLOR(at(image, 200, 108), over(pal.selectionTint, pal.sheetBackground));
    }
}

TEST(GridPainter, SelectionHidesFillsButKeepsConditionalFontColour) {
    Picture pic;
    const GridPalette pal = pic.palette();
    pic.cell(1, 1).setValue(QStringLiteral("8888"));
    ConditionalFormatRule rule;
    rule.ruleType = ConditionalRuleType::number(ConditionalRuleType::Kind::GreaterThan, 0);
    rule.format.fillColor = QStringLiteral("FF0000");
    rule.format.fontColor = QStringLiteral("0000FF");
    rule.startCol = rule.endCol = 1;
    rule.startRow = rule.endRow = 1;
    pic.sheet.conditionalFormats = {rule};

    QImage image = pic.render();
    EXPECT_COLOR(at(image, 160, 52), QColor(Qt::red));

    pic.selection = {CellPosition{1, 1}, std::nullopt};
    image = pic.render();
    EXPECT_COLOR(at(image, 160, 52), over(pal.selectionTint, pal.sheetBackground));
    bool blueInk = false;
    for (int x = kB2Inside.left(); x <= kB2Inside.right(); ++x)
        for (int y = kB2Inside.top(); y <= kB2Inside.bottom(); ++y) {
            const QColor c = at(image, x, y);
            blueInk |= c.blue() > 150 && c.red() < 120 && c.green() < 120;
        }
    EXPECT_TRUE(blueInk);
}

// A number format's section colour draws the number in it.
TEST(GridPainter, NumberFormatColourDrawsTheNumber) {
    const auto redInk = [](const QImage& image) {
        for (int x = kB2Inside.left(); x <= kB2Inside.right(); ++x)
            for (int y = kB2Inside.top(); y <= kB2Inside.bottom(); ++y) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 150 && c.green() < 120 && c.blue() < 120)
                    return true;
            }
        return false;
    };
    Picture pic;
    pic.cell(1, 1).setNumber(-7);
    pic.cell(1, 1).setFormat([] {
        CellFormat f;
        f.numberFormat = QStringLiteral("0;[Red]0");
        return f;
    }());
    EXPECT_TRUE(redInk(pic.render()));
    pic.cell(1, 1).setNumber(7);
    EXPECT_FALSE(redInk(pic.render()));
}

// True when every pixel of `area` is `color`.
bool allOf(const QImage& image, const QRect& area, const QColor& color) {
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            if (!near(image.pixelColor(x, y), color))
                return false;
    return true;
}

TEST(GridPainter, TheEditedCellIsBare) {
    Picture pic;
    pic.cell(1, 1).setValue(QStringLiteral("hidden"));
    pic.cell(1, 1).setFormat([] {
        CellFormat f;
        f.fillColor = QStringLiteral("00FF00");
        f.borderBottom = true;
        return f;
    }());
    pic.record.editingCell = CellPosition{1, 1};
    EXPECT_TRUE(allOf(pic.render(), kB2Inside, pic.palette().sheetBackground));
}

TEST(GridPainter, AMergedBlockIsDrawnOnceAlsoHalfScrolledOut) {
    Picture pic;
    pic.sheet.mergedRegions = {MergedRegion{1, 1, 2, 4}}; // B2:C5
    pic.cell(1, 1).setFormat([] {
        CellFormat f;
        f.fillColor = QStringLiteral("00FF00");
        return f;
    }());
    pic.cell(2, 3).setValue(QStringLiteral("covered"));
    QImage image = pic.render();
    const QRect inside(152, 50, 196, 94);                 // the block, off its own edges
    EXPECT_TRUE(allOf(image, inside, QColor(Qt::green))); // no inner gridlines, no covered text

    pic.scroll = QPointF(0, 48); // rows 1 and 2 scrolled out: the start cell is gone
    image = pic.render();
    EXPECT_TRUE(allOf(image, QRect(152, 28, 196, 46), QColor(Qt::green)));
}

TEST(GridPainter, GeneralAlignmentFollowsTheShownValue) {
    struct Case {
        const char* value;
        const char* formula;
        const char* computed;
        bool right;
    };
    const Case cases[] = {
        {"42", nullptr, nullptr, true},
        {"-1.5e3", nullptr, nullptr, true},
        {"", "1+2", "3", true},
        {"abc", nullptr, nullptr, false},
        {"12 apples", nullptr, nullptr, false},
        {" 12", nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Picture pic;
        pic.cell(1, 1).setValue(QString::fromUtf8(c.value));
        if (c.formula) {
            pic.cell(1, 1).setFormula(QString::fromLatin1(c.formula));
            pic.cell(1, 1).setComputedValue(QString::fromLatin1(c.computed));
        }
        const auto [first, last] = inkSpan(pic.render(), kB2Inside, pic.palette().sheetBackground);
        ASSERT_GE(first, 0);
        if (c.right)
            EXPECT_GE(last, 240);
        else
            EXPECT_LE(first, 160);
    }
}

TEST(GridPainter, ShowFormulasModeShowsTheFormula) {
    Picture pic;
    pic.cell(1, 1).setFormula(QStringLiteral("SUM(A1:A3)"));
    pic.cell(1, 1).setComputedValue(QStringLiteral("6"));
    pic.cell(1, 1).editFormat([](CellFormat& f) { f.alignment = CellAlignment::Left; });
    pic.record.showFormulasMode = true;
    const QImage formula = pic.render();

    Picture text;
    text.cell(1, 1).setText(QStringLiteral("=SUM(A1:A3)"));
    text.cell(1, 1).editFormat([](CellFormat& f) { f.alignment = CellAlignment::Left; });
    EXPECT_EQ(formula.copy(kB2Inside), text.render().copy(kB2Inside));

    pic.record.showFormulasMode = false;
    EXPECT_NE(formula.copy(kB2Inside), pic.render().copy(kB2Inside));
}

TEST(GridPainter, ListButtonsForListRulesThatShowThem) {
    struct Case {
        const char* name;
        ValidationType::Kind kind;
        bool dropdown;
        bool button;
    };
    const Case cases[] = {{"list", ValidationType::Kind::List, true, true},
                          {"list without drop-down", ValidationType::Kind::List, false, false},
                          {"not a list", ValidationType::Kind::WholeNumber, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture pic;
        DataValidationRule rule;
        rule.validationType.kind = c.kind;
        rule.showDropdown = c.dropdown;
        rule.startCol = rule.endCol = 1;
        rule.startRow = rule.endRow = 1;
        pic.record.dataValidations = {rule};
        const QImage image = pic.render();
        // The arrow's middle, in the 16-pixel button at the cell's right end.
        EXPECT_EQ(!near(at(image, 242, 60), pic.palette().sheetBackground, 60), c.button);
    }
}

// A rule over several ranges draws on each of them and nowhere between:
// the highlight of B2 and D4 (C3 holds as much but lies outside), and a
// list's button in both.
TEST(GridPainter, RulesOverSeveralRangesDrawOnEveryRange) {
    Picture pic;
    for (const auto& [col, row] : {std::pair{1, 1}, std::pair{2, 2}, std::pair{3, 3}})
        pic.cell(col, row).setNumber(8);
    ConditionalFormatRule above;
    above.ruleType = ConditionalRuleType::number(ConditionalRuleType::Kind::GreaterThan, 5);
    above.format.fillColor = QStringLiteral("FF0000");
    setRuleRanges(above, {{1, 1, 1, 1}, {3, 3, 3, 3}});
    pic.sheet.conditionalFormats = {above};
    DataValidationRule list;
    list.validationType.kind = ValidationType::Kind::List;
    setRuleRanges(list, {{1, 1, 1, 1}, {3, 3, 3, 3}});
    pic.record.dataValidations = {list};
    const QImage image = pic.render();
    const QColor background = pic.palette().sheetBackground;
    EXPECT_COLOR(at(image, 160, 52), QColor(Qt::red));  // B2
    EXPECT_COLOR(at(image, 360, 100), QColor(Qt::red)); // D4
    EXPECT_COLOR(at(image, 260, 76), background);       // C3
    EXPECT_FALSE(near(at(image, 242, 60), background, 60));
    EXPECT_FALSE(near(at(image, 442, 108), background, 60));
    EXPECT_TRUE(near(at(image, 542, 132), background, 60)); // no button in E5, outside both
}

TEST(GridPainter, FunctionArgumentHighlightLiesOverThePointingOne) {
    Picture pic;
    const GridPalette pal = pic.palette();
    pic.record.pointingRangeStart = CellPosition{0, 0};
    pic.record.pointingRangeEnd = CellPosition{1, 1};
    pic.record.functionArgHighlightStart = CellPosition{1, 1};
    pic.record.functionArgHighlightEnd = CellPosition{2, 2};
    const QImage image = pic.render();
    const QColor once = over(pal.highlightFill, pal.sheetBackground);
    EXPECT_COLOR(at(image, 100, 36), once);
    EXPECT_COLOR(at(image, 300, 84), once);
    EXPECT_COLOR(at(image, 200, 60), over(pal.highlightFill, once));
    EXPECT_COLOR(at(image, 150, 84), pal.highlightLine); // the argument's outline crosses the pointing fill
}

TEST(GridPainter, CopyOutlineDashesMoveWithThePhase) {
    Picture pic;
    pic.record.copiedRangeOrigin = CellPosition{1, 1};
    pic.record.copiedRangeEnd = CellPosition{3, 3};
    QList<QImage> images;
    for (const double phase : {0.0, 1.0, 2.0}) {
        pic.record.marchingAntsPhase = phase;
        images.append(pic.render().copy(QRect(148, 46, 254, 4))); // the top edge
    }
    EXPECT_NE(images[0], images[1]);
    EXPECT_NE(images[1], images[2]);
    EXPECT_NE(images[0], images[2]);
}

TEST(GridPainter, ADataBarFillsItsFractionUnderTheText) {
    Picture pic;
    for (int row = 0; row < 3; ++row)
        pic.cell(1, row).setValue(QString::number(row * 5)); // 0, 5, 10
    ConditionalFormatRule rule;
    rule.ruleType = ConditionalRuleType::dataBar(QStringLiteral("0000FF"));
    rule.startCol = rule.endCol = 1;
    rule.startRow = 0;
    rule.endRow = 2;
    pic.sheet.conditionalFormats = {rule};
    pic.cell(1, 1).editFormat([](CellFormat& f) { f.alignment = CellAlignment::Right; });
    const QImage image = pic.render();
    // B2's inner width runs 152..248: half is 48 pixels.
    EXPECT_COLOR(at(image, 160, 52), QColor(Qt::blue));
    EXPECT_COLOR(at(image, 198, 52), QColor(Qt::blue));
    EXPECT_COLOR(at(image, 202, 52), pic.palette().sheetBackground);
}

TEST(GridPainter, WrapGrowthOnlyEverMakesRowsTaller) {
    struct Case {
        double text, zoom, row;
        std::optional<double> asked;
    };
    const Case cases[] = {
        {60, 1, 24, 66}, {120, 2, 24, 63}, {60, 1, 70, std::nullopt}, {10, 1, 24, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GridPainter::wrapGrowth(c.text, c.zoom, c.row), c.asked);
    }
}

TEST(GridPainter, WrappedTextAsksOnceForATallerRow) {
    Picture pic;
    pic.cell(1, 1).setValue(QStringLiteral("a long text that wraps over several lines in a narrow column"));
    pic.cell(1, 1).editFormat([](CellFormat& f) { f.wrapText = true; });
    const GridGeometry geometry(pic.record, pic.sheet);
    const GridPalette pal = pic.palette();
    GridPainter painter;
    QImage image(pic.size, QImage::Format_ARGB32_Premultiplied);
    const auto paint = [&] {
        QPainter p(&image);
        painter.paint(p, GridPainter::Frame{pic.record, pic.sheet, geometry, pal, {}, {}, QSizeF(pic.size)});
        return painter.takeRowGrowth();
    };
    const auto asked = paint();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, 1);
    EXPECT_GT(asked[0].second, 24 * 2);
    EXPECT_TRUE(paint().empty());

    pic.record.rowHeights.insert(1, asked[0].second);
    const GridGeometry grown(pic.record, pic.sheet);
    QPainter p(&image);
    painter.paint(p, GridPainter::Frame{pic.record, pic.sheet, grown, pal, {}, {}, QSizeF(pic.size)});
    EXPECT_TRUE(painter.takeRowGrowth().empty());
}

TEST(GridPainter, OutlineBoxShowsPlusWhenCollapsed) {
    for (const bool collapsed : {true, false}) {
        SCOPED_TRACE(collapsed ? "collapsed" : "expanded");
        Picture pic;
        OutlineGroup group;
        group.startRow = 4;
        group.endRow = 9;
        group.summaryRow = 10;
        group.isCollapsed = collapsed;
        pic.sheet.outlineGroups = {group};
        const QImage image = pic.render();
        // Row 10's header sits right after row 4 when collapsed; the box is 18..8
        // pixels left of the header's right end, centred on the row.
        const double y = GridGeometry(pic.record, pic.sheet).rowY(10) + 12;
        const QColor paper = pic.palette().headerBackground;
        EXPECT_FALSE(near(at(image, 37, int(y)), paper, 60));              // the horizontal stroke
        EXPECT_EQ(!near(at(image, 37, int(y) - 2), paper, 60), collapsed); // the vertical one of a plus
    }
}

namespace {

CellFormat filled(const char* hex) {
    CellFormat f;
    f.fillColor = QString::fromLatin1(hex);
    return f;
}

bool hasInk(const QImage& image, const QRect& area, const QColor& background) {
    return inkSpan(image, area, background).first >= 0;
}

} // namespace

TEST(GridPainterFrozen, PanesStayWithTheirHeadersWhenScrolled) {
    Picture pic;
    pic.sheet = Sheet(QStringLiteral("S"), 40, 10);
    pic.record.frozenRows = 2;
    pic.record.frozenColumns = 1;
    pic.cell(0, 0).setFormat(filled("FF0000"));  // A1: the corner
    pic.cell(3, 0).setFormat(filled("00FF00"));  // D1: frozen row, scrolls sideways
    pic.cell(0, 19).setFormat(filled("0000FF")); // A20: frozen column, scrolls up and down
    pic.scroll = QPointF(200, 408);
    const QImage image = pic.render();
    const GridPalette pal = pic.palette();

    EXPECT_COLOR(at(image, 100, 36), QColor(Qt::red));
    EXPECT_COLOR(at(image, 200, 36), QColor(Qt::green));
    EXPECT_COLOR(at(image, 100, 84), QColor(Qt::blue));
    EXPECT_TRUE(hasInk(image, QRect(2, 26, 46, 20), pal.headerBackground)); // row header "1"
    EXPECT_TRUE(hasInk(image, QRect(52, 2, 96, 20), pal.headerBackground)); // column header "A"

    QColor separator = pal.accent;
    separator.setAlphaF(0.4f);
    EXPECT_COLOR(at(image, 400, 71), over(separator, pal.sheetBackground));  // below row 2, full width
    EXPECT_COLOR(at(image, 149, 300), over(separator, pal.sheetBackground)); // right of column A
    EXPECT_COLOR(at(image, 149, 10), over(separator, pal.headerBackground)); // through the header strip

    // Scrolled the other way, the corner stays put.
    pic.scroll = QPointF(0, 0);
    EXPECT_EQ(pic.render().copy(QRect(50, 24, 98, 46)), image.copy(QRect(50, 24, 98, 46)));
}

TEST(GridPainterFrozen, APartlyCoveredColumnShowsItsLetterInItsShownPart) {
    Picture pic;
    pic.record.frozenColumns = 1;
    pic.scroll = QPointF(60, 0); // column B (150..250) shows from 150 to 190
    const QImage image = pic.render();
    const QColor header = pic.palette().headerBackground;
    const auto [first, last] = inkSpan(image, QRect(151, 4, 37, 16), header);
    EXPECT_GE(first, 155);
    EXPECT_LE(last, 186);
    EXPECT_GT(last - first, 3); // the whole letter, not a sliver
}

TEST(GridPainterFrozen, AFrozenCellLooksAsItWouldUnfrozen) {
    Picture pic;
    CellFormat format;
    format.borderTop = format.borderLeft = format.borderBottom = true;
    format.isUnderline = true;
    format.fontName = QStringLiteral("Monospace");
    format.isItalic = true;
    format.wrapText = true;
    pic.cell(0, 0).setValue(QStringLiteral("Hello"));
    pic.cell(0, 0).setFormat(format);
    pic.selection = {CellAddress{0, 0}, std::nullopt};
    const QRect inside(50, 24, 98, 22); // off the edges the separators cross
    const QImage unfrozen = pic.render();

    pic.record.frozenRows = 1;
    pic.record.frozenColumns = 1;
    pic.scroll = QPointF(300, 300);
    EXPECT_EQ(pic.render().copy(inside), unfrozen.copy(inside));

    pic.cell(1, 1).setFormula(QStringLiteral("SUM(A1:A3)"));
    pic.cell(1, 1).setComputedValue(QStringLiteral("6"));
    pic.record.showFormulasMode = true;
    pic.record.frozenRows = 2;
    pic.record.frozenColumns = 2;
    pic.scroll = {};
    const QImage frozen = pic.render();
    pic.record.frozenRows = pic.record.frozenColumns = 0;
    EXPECT_EQ(frozen.copy(kB2Inside), pic.render().copy(kB2Inside)); // the formula, not the stored value
}

TEST(GridPainterFrozen, FrozenRowsPastTheEndAreNumberedEmptyRows) {
    Picture pic;
    pic.sheet = Sheet(QStringLiteral("S"), 3, 4);
    pic.record.frozenRows = 5;
    const QImage image = pic.render();
    const GridPalette pal = pic.palette();
    EXPECT_TRUE(hasInk(image, QRect(2, 24 + 4 * 24 + 2, 46, 20), pal.headerBackground)); // "5"
    EXPECT_COLOR(at(image, 100, 24 + 4 * 24 + 12), pal.sheetBackground);
    EXPECT_COLOR(at(image, 150, 24 + 4 * 24 + 12), pal.gridLine);
    EXPECT_FALSE(hasInk(image, QRect(2, 24 + 5 * 24 + 3, 46, 18), pal.sheetBackground)); // nothing after
}

TEST(GridPainter, SevenDigitRowNumbersFitTheirHeader) {
    Picture pic;
    pic.sheet = Sheet(QStringLiteral("S"), 1000100, 2);
    pic.scroll = QPointF(0, 24.0 * 999990); // rows 999,991 onwards at the top
    pic.record.baseRowHeaderWidth = 36;     // narrower than seven digits in any font
    const QImage image = pic.render();
    const QColor background = pic.palette().headerBackground;
    // Row 1,000,000 (index 999,999) lies 9 rows below the column header.
    const int top = 24 + 9 * 24;
    const auto [first, last] = inkSpan(image, QRect(1, top + 3, 33, 18), background);
    ASSERT_GE(first, 0) << "the number is drawn";
    // The label's room is 36 less two insets of 4: a number cut at its edges
    // fills it from edge to edge, a number drawn whole leaves a margin.
    EXPECT_LT(last - first + 1, 28) << first << ".." << last;
}

// A text made of digits (an account or card number) is drawn as any text: from
// the left, cut at the cell's edge, never shortened to "1.23457E+13". It
// draws as the same text ending in a letter, whose tail the cut hides too.
TEST(GridPainter, TextsOfDigitsAreDrawnAsTexts) {
    for (const char* digits : {"00012345678901234", "4000123456789010", "12345678901234567890"})
        for (const bool textFormat : {false, true}) {
            SCOPED_TRACE(std::string(digits) + (textFormat ? " under @" : ""));
            const auto draw = [&](const QString& text) {
                Picture pic;
                pic.record.columnWidths.insert(1, 60);
                pic.cell(1, 1).setText(text);
                if (textFormat)
                    pic.cell(1, 1).editFormat([](CellFormat& f) {
                        f.numberFormat = QStringLiteral("@");
                        f.numberFormatId = 49;
                    });
                return pic.render().copy(QRect(150, 48, 60, 24));
            };
            const QString text = QString::fromLatin1(digits);
            EXPECT_EQ(draw(text), draw(text.chopped(1) + u'x'));
        }
}

// A number under a code from a stored file is drawn as other programs show
// it: as the same text, right-aligned, in the colour its section names.
TEST(GridPainter, NumbersShowAsTheirCodesSay) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto draw = [](const QString& value, const std::optional<QString>& code) {
        Picture pic;
        pic.size = QSize(400, 80);
        pic.record.columnWidths.insert(1, 240);
        pic.cell(1, 1).setValue(value);
        pic.cell(1, 1).editFormat([&](CellFormat& f) {
            f.numberFormat = code;
            if (!code)
                f.alignment = CellAlignment::Right;
        });
        return pic.render().copy(QRect(150, 48, 240, 24));
    };
    for (const FormatCodeCase& c : kFormatCodeCases) {
        SCOPED_TRACE(std::string(c.value) + " | " + c.code);
        const QString code = QString::fromUtf8(c.code);
        const QString expected = QString::fromUtf8(c.expected);
        // The expected text as a text, in the section's colour.
        const std::optional<QString> colour =
            CellTextFormatter::current().colour(QString::fromUtf8(c.value), 0, code);
        Picture plain;
        plain.size = QSize(400, 80);
        plain.record.columnWidths.insert(1, 240);
        plain.cell(1, 1).setText(expected);
        plain.cell(1, 1).editFormat([&](CellFormat& f) {
            f.alignment = CellAlignment::Right;
            f.fontColor = colour;
        });
        EXPECT_EQ(draw(QString::fromUtf8(c.value), code), plain.render().copy(QRect(150, 48, 240, 24)));
    }
    QLocale::setDefault(before);
}

// A number too wide for its column is never cut at its tail: under General it
// shows shorter, under a format "###"; B2 then looks as if it held that text.
TEST(GridPainter, NumbersShortenOrShowHashesInsteadOfBeingCut) {
    struct Case {
        const char* value;
        const char* code;  // none: General
        const char* shown; // what fits a column just wide enough for it
        const char* cut;   // what would not
    };
    const Case cases[] = {
        {"10000000000", nullptr, "1E+10", "10000000000"}, // =100000*100000
        {"0.333333333333333", nullptr, "0.33333", "0.333333"},
        {"1234567.89", "$#,##0.00", "###", "$1,234,567.89"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const QString shown = QString::fromLatin1(c.shown);
        // Room for the shown text and less than the next longer form.
        const double width = std::ceil(fitWidth(shown)) + 8 + 1;
        ASSERT_GT(fitWidth(QString::fromLatin1(c.cut)), width - 8);
        Picture pic;
        pic.record.columnWidths.insert(1, width);
        pic.cell(1, 1).setValue(QString::fromLatin1(c.value));
        if (c.code)
            pic.cell(1, 1).editFormat([&](CellFormat& f) { f.numberFormat = QString::fromLatin1(c.code); });
        Picture expected;
        expected.record.columnWidths.insert(1, width);
        expected.cell(1, 1).setText(shown);
        expected.cell(1, 1).editFormat([](CellFormat& f) { f.alignment = CellAlignment::Right; });
        const QRect inside(153, 51, int(width) - 6, 18);
        EXPECT_EQ(pic.render().copy(inside), expected.render().copy(inside));
    }
}

// A font size is in points, on the grid as on paper: a value that shows whole
// in its column prints whole, and one a little too long is cut ("Consul…") or
// shows "###" in both. Column B is just wide enough for the short value on the
// grid: the edge where rounding would tell.
TEST(GridPainter, WhatShowsWholeOnTheGridPrintsWhole) {
    struct Value {
        const char* shortValue;
        const char* longValue;
        const char* code; // none: a text
        const char* shortShown;
        const char* longShown; // a number's; a text is cut with an ellipsis
    };
    const Value values[] = {
        {"Consulting", "Consulting fees", nullptr, "Consulting", nullptr},
        {"188234.11", "1188234.11", "$#,##0.00", "$188,234.11", "###"},
    };
    for (const double points : {10.0, 11.0, 12.0})
        for (const Value& v : values) {
            SCOPED_TRACE(std::to_string(points) + " pt " + v.shortValue);
            const QString shortShown = QString::fromLatin1(v.shortShown);
            const double room = fitWidth(shortShown, points);
            const double pixels = room + 8; // the text insets
            const double characters = SheetGeometry::charactersOfPixels(pixels, SheetGeometry::kReferenceDigitPixels);

            // On paper: the short value whole in its box, the long one cut or "###".
            Sheet sheet(QStringLiteral("S"), 3, 3);
            sheet.columnWidths.insert(1, characters);
            PdfPageSetup setup = PdfPageSetup::forExport(QStringLiteral("S"), QStringLiteral("A4"), false, true, true);
            setup.defaultFontSize = points;
            QImage device(QSize(10, 10), QImage::Format_ARGB32);
            device.setDotsPerMeterX(2835); // 72 per inch: a point is a unit
            device.setDotsPerMeterY(2835);
            QPainter painter(&device);
            PdfPainterCanvas real(painter, 10);
            const auto printed = [&](const char* value) {
                Sheet s = sheet;
                s.cellPtr(1, 1)->setValue(QString::fromLatin1(value));
                if (v.code)
                    s.cellPtr(1, 1)->editFormat([&](CellFormat& f) { f.numberFormat = QString::fromLatin1(v.code); });
                RecordingPdfCanvas canvas;
                canvas.measure = [&real](const QString& t, const PdfTextStyle& style) { return real.fitWidth(t, style); };
                PdfSheetPainter(s, PdfSheetLayout::paginate(s, setup)).paint(canvas);
                for (const RecordingPdfCanvas::Op& op : canvas.of(RecordingPdfCanvas::Kind::Text, 0))
                    if (op.style.size == points)
                        return CellTextFit::fits(op.text, op.rect.width(),
                                                 [&](const QString& t) { return real.fitWidth(t, op.style); })
                                   ? op.text
                                   : op.text + u'\u2026';
                return QString();
            };
            EXPECT_EQ(printed(v.shortValue), shortShown);
            const QString longPrinted = printed(v.longValue);
            if (v.longShown)
                EXPECT_EQ(longPrinted, QString::fromLatin1(v.longShown));
            else
                EXPECT_TRUE(longPrinted.endsWith(u'\u2026')) << longPrinted.toStdString();

            // On the grid: the same, against B2 painted with the text it should show.
            const auto shownOnGrid = [&](const char* value, const std::optional<QString>& expected, double width) {
                Picture pic;
                pic.record.defaultFontSize = points;
                pic.record.columnWidths.insert(1, pixels);
                pic.cell(1, 1).setValue(QString::fromLatin1(value));
                if (v.code)
                    pic.cell(1, 1).editFormat([&](CellFormat& f) { f.numberFormat = QString::fromLatin1(v.code); });
                Picture reference = pic;
                reference.record.columnWidths.insert(1, width);
                if (expected) {
                    reference.cell(1, 1).setText(*expected);
                    reference.cell(1, 1).editFormat([](CellFormat& f) { f.alignment = CellAlignment::Right; });
                }
                const QRect inside(151, 49, int(pixels) - 2, 22);
                return pic.render().copy(inside) == reference.render().copy(inside);
            };
            const double wide = 400;
            if (v.code) {
                EXPECT_TRUE(shownOnGrid(v.shortValue, shortShown, pixels));
                EXPECT_TRUE(shownOnGrid(v.longValue, QString::fromLatin1(v.longShown), pixels));
            } else {
                // A text that shows whole looks as it does in a wide column; a cut one does not.
                EXPECT_TRUE(shownOnGrid(v.shortValue, std::nullopt, wide));
                EXPECT_FALSE(shownOnGrid(v.longValue, std::nullopt, wide));
            }
        }
}

// Another program's columns, with the digit of the font drawn here: the
// default column (80 pixels) and columns of 9.71 and 20.71 characters. Each
// value shows on the grid exactly the text the page prints, and the default
// column shows what both other programs show in it.
TEST(GridPainter, TheGridShowsWhatThePagePrints) {
    const double digit = CellTextMeasure::digitWidth(std::nullopt, 11);
    const double defaultColumn = SheetGeometry::pixelsOfCharacters(SheetGeometry::charactersOfBaseWidth(digit), digit);
    struct Value {
        const char* value;
        const char* code; // none: General
        const char* inDefaultColumn;
    };
    const Value values[] = {
        {"167787.22", nullptr, "167787.2"},  {"9999.99", "#,##0.00", "9,999.99"},
        {"-1234567.891", nullptr, "-1234568"}, {"1E+100", nullptr, "1E+100"},
        {"4.19E+298", nullptr, "4.2E+298"},  {"0.123456", "0.00%", "12.35%"},
        {"0.5", "h:mm:ss", "12:00:00"},      {"12345", "0.00E+00", "1.23E+04"},
    };
    QImage device(QSize(10, 10), QImage::Format_ARGB32);
    device.setDotsPerMeterX(2835);
    device.setDotsPerMeterY(2835);
    QPainter painter(&device);
    PdfPainterCanvas real(painter, 10);
    PdfPageSetup setup = PdfPageSetup::forExport(QStringLiteral("S"), QStringLiteral("A4"), false, true, true);
    setup.defaultFontSize = 11;
    setup.characterWidth = SheetGeometry::pointsOfPixels(digit);
    for (const double pixels : {defaultColumn, 9.71 * digit, 20.71 * digit})
        for (const Value& v : values) {
            SCOPED_TRACE(std::string(v.value) + " in " + std::to_string(pixels));
            const auto format = [&](Cell& cell) {
                cell.setValue(QString::fromLatin1(v.value));
                if (v.code)
                    cell.editFormat([&](CellFormat& f) { f.numberFormat = QString::fromLatin1(v.code); });
            };
            Sheet sheet(QStringLiteral("S"), 3, 3);
            sheet.columnWidths.insert(1, SheetGeometry::charactersOfPixels(pixels, digit));
            format(*sheet.cellPtr(1, 1));
            RecordingPdfCanvas canvas;
            canvas.measure = [&real](const QString& t, const PdfTextStyle& style) { return real.fitWidth(t, style); };
            PdfSheetPainter(sheet, PdfSheetLayout::paginate(sheet, setup)).paint(canvas);
            QString printed;
            for (const RecordingPdfCanvas::Op& op : canvas.of(RecordingPdfCanvas::Kind::Text, 0))
                if (op.style.size == 11)
                    printed = op.text;
            if (pixels == defaultColumn) {
                EXPECT_EQ(printed, QString::fromLatin1(v.inDefaultColumn));
            }

            // The grid against B2 holding the printed text; a number wider than
            // the text area takes the cell to its narrower inset, where a text
            // would be cut, so those are known by the page alone.
            if (fitWidth(printed, 11) > pixels - 8)
                continue;
            Picture pic;
            pic.record.defaultFontSize = 11;
            pic.record.columnWidths.insert(1, pixels);
            format(pic.cell(1, 1));
            Picture reference;
            reference.record.defaultFontSize = 11;
            reference.record.columnWidths.insert(1, pixels);
            reference.cell(1, 1).setText(printed);
            reference.cell(1, 1).editFormat([](CellFormat& f) { f.alignment = CellAlignment::Right; });
            const QRect inside(151, 49, int(pixels) - 2, 22);
            EXPECT_EQ(pic.render().copy(inside), reference.render().copy(inside));
        }
}

// A workbook's widths count the widest digit of the font its default cells
// are drawn in, at their size: a file that lists no font draws 12 points of
// the application's font, a font the system lacks is drawn (and measured) in
// the family put in its place. In a column of 9 characters each value shows
// on the grid the text its page prints, whether its cell names the font or
// is drawn in the workbook's for naming none (most cells of other programs'
// files).
TEST(GridPainter, ColumnsCountTheDigitOfTheWorkbooksDefaultFont) {
    CellTextMeasure::useDrawnDigit();
    struct Case {
        std::optional<QString> font;
        std::optional<double> points;
        double drawnPoints;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, 12}, // an XLSX whose styles list no font
        {QStringLiteral("DejaVu Sans"), 11, 11},
        {QStringLiteral("DejaVu Sans"), 10, 10},
        {QStringLiteral("Calibri"), 11, 11},
        {QStringLiteral("Arial"), 10, 10},
        {QStringLiteral("Times New Roman"), 12, 12},
    };
    EXPECT_NEAR(CellTextMeasure::digitWidth(QStringLiteral("DejaVu Sans"), 11), 9.33, 0.01);
    const char* values[][2] = {
        {"167787.22", nullptr}, {"9999.99", "#,##0.00"}, {"-1234567.891", nullptr}, {"0.123456", "0.00%"},
        {"0.5", "h:mm:ss"},     {"12345", "0.00E+00"},   {"1E+100", nullptr},       {"4.19E+298", nullptr},
        {"45000", "m/d/yyyy"},
    };
    QImage device(QSize(10, 10), QImage::Format_ARGB32);
    device.setDotsPerMeterX(2835);
    device.setDotsPerMeterY(2835);
    QPainter painter(&device);
    PdfPainterCanvas real(painter, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font.value_or(QStringLiteral("no font")).toStdString() + " " + std::to_string(c.drawnPoints));
        LumeraDocument doc;
        doc.defaultFontName = c.font;
        doc.defaultFontSize = c.points;
        const double digit = SheetGeometry::pixelsPerCharacter(doc);
        const QString family = CellTextMeasure::drawnFamily(c.font);
        const double pixels = SheetGeometry::pixelsOfPoints(c.drawnPoints);
        double widest = 0;
        for (char d = '0'; d <= '9'; ++d)
            widest = std::max(widest, CellTextMeasure::width(QString(QChar(d)), family, pixels, false, false));
        EXPECT_NEAR(digit, widest, 1e-9);

        const double column = 9 * digit;
        for (const bool own : {true, false})
        for (const auto& [value, code] : values) {
            SCOPED_TRACE(std::string(value) + (own ? " in its own font" : " in the workbook's font"));
            const std::optional<QString> cellFont = own ? c.font : std::nullopt;
            const auto format = [&](Cell& cell) {
                cell.setValue(QString::fromLatin1(value));
                cell.editFormat([&](CellFormat& f) {
                    f.fontName = cellFont;
                    if (code)
                        f.numberFormat = QString::fromLatin1(code);
                });
            };
            Sheet sheet(QStringLiteral("S"), 3, 3);
            sheet.columnWidths.insert(1, 9);
            format(*sheet.cellPtr(1, 1));
            const PdfPageSetup setup = PdfPageSetup::forSheet(doc, sheet, QStringLiteral("A4"), false, true, true);
            EXPECT_NEAR(PdfSheetLayout::printedColumnWidth(sheet, setup, 1), SheetGeometry::pointsOfPixels(column), 1e-9);
            RecordingPdfCanvas canvas;
            canvas.measure = [&real](const QString& t, const PdfTextStyle& style) { return real.fitWidth(t, style); };
            PdfSheetPainter(sheet, PdfSheetLayout::paginate(sheet, setup)).paint(canvas);
            QString printed;
            for (const RecordingPdfCanvas::Op& op : canvas.of(RecordingPdfCanvas::Kind::Text, 0))
                if (op.style.size == c.drawnPoints)
                    printed = op.text;
            ASSERT_FALSE(printed.isEmpty());
            // A number wider than the text area is known by the page alone (see above).
            if (CellTextMeasure::width(printed, family, pixels, false, false) > column - 8)
                continue;
            Picture pic;
            pic.record.defaultFontSize = c.drawnPoints;
            pic.record.defaultFontName = c.font;
            pic.record.columnWidths.insert(1, column);
            format(pic.cell(1, 1));
            Picture reference;
            reference.record.defaultFontSize = c.drawnPoints;
            reference.record.columnWidths.insert(1, column);
            reference.cell(1, 1).setText(printed);
            reference.cell(1, 1).editFormat([&](CellFormat& f) {
                f.fontName = c.font;
                f.alignment = CellAlignment::Right;
            });
            const QRect inside(151, 49, int(column) - 2, 22);
            EXPECT_EQ(pic.render().copy(inside), reference.render().copy(inside)) << printed.toStdString();
        }
    }
    SheetGeometry::setDigitMeasure(nullptr);
}

// A text of several lines that does not wrap shows a line for each, as other
// programs show it, not one glued word; its row keeps its height.
TEST(GridPainter, LineBreaksWithoutWrappingShowAsLines) {
    const auto inkOf = [](const QString& text) {
        Picture pic;
        pic.record.rowHeights.insert(1, 60);
        pic.cell(1, 1).setValue(text);
        const QImage image = pic.render();
        const QColor paper = pic.palette().sheetBackground;
        const QRect cell(153, 51, 94, 54);
        int top = -1, bottom = -1;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                if (!near(image.pixelColor(x, y), paper, 40)) {
                    if (top < 0)
                        top = y;
                    bottom = y;
                    break;
                }
        const auto [left, right] = inkSpan(image, cell, paper);
        return std::pair(right - left, bottom - top);
    };
    const auto [glued, oneLine] = inkOf(QStringLiteral("abcDef"));
    const auto [widest, twoLines] = inkOf(QStringLiteral("abc\nDef"));
    EXPECT_LT(widest, glued * 3 / 4);
    EXPECT_GT(twoLines, oneLine * 3 / 2);

    Picture pic;
    pic.cell(1, 1).setValue(QStringLiteral("abc\nDef"));
    const GridGeometry geometry(pic.record, pic.sheet);
    const GridPalette pal = pic.palette();
    GridPainter painter;
    QImage image(pic.size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    painter.paint(p, GridPainter::Frame{pic.record, pic.sheet, geometry, pal, {}, {}, QSizeF(pic.size)});
    EXPECT_TRUE(painter.takeRowGrowth().empty());
}
