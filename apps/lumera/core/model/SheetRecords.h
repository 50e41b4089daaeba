#pragma once

#include "model/RawValueEnum.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUuid>
#include <algorithm>
#include <optional>

// The per-sheet and workbook records of a workbook. Every record with an `id`
// draws a fresh UUID when constructed; a copy keeps it.

inline QUuid freshRecordId() {
    return QUuid::createUuid();
}

// Where a name's relative references were written: used in another cell,
// they read as far from that cell as they lie from this one.
struct NameBase {
    int col = 0;
    int row = 0;
    bool operator==(const NameBase&) const = default;
};

// A defined name. Most name a range of cells; a name may instead stand for a
// constant or an expression (`formula`, without "=", e.g. "0.2" or
// "Data!$A$1*2"), and then the range fields are unused.
// A name with a `sheetName` belongs to that sheet (it hides a workbook name of
// the same text there) and its range lies on it; a workbook name whose range
// lies on a sheet, as other programs' files keep them, has `workbookScope` set
// and `sheetName` is only where its range lies. scope() says which applies.
struct NamedRange {
    QUuid id = freshRecordId();
    QString name;
    std::optional<QString> sheetName;
    int startCol = 0;
    int startRow = 0;
    int endCol = 0;
    int endRow = 0;
    std::optional<QString> formula;
    bool workbookScope = false;
    // Set for a formula whose references without "$" read relative to the
    // cell using the name (written from this base); none for a formula that
    // reads the cells it names wherever it is used.
    std::optional<NameBase> base;

    // The sheet the name belongs to; none for a workbook name.
    std::optional<QString> scope() const { return workbookScope ? std::nullopt : sheetName; }

    bool operator==(const NamedRange&) const = default;
};

struct MergedRegion {
    int startCol = 0;
    int startRow = 0;
    int endCol = 0;
    int endRow = 0;
    bool operator==(const MergedRegion&) const = default;
    bool contains(int col, int row) const {
        return col >= startCol && col <= endCol && row >= startRow && row <= endRow;
    }
};

// One rectangle of cells a rule covers, zero-based and inclusive.
struct RuleRange {
    int startCol = 0;
    int startRow = 0;
    int endCol = 0;
    int endRow = 0;
    bool operator==(const RuleRange&) const = default;
    bool contains(int col, int row) const {
        return col >= startCol && col <= endCol && row >= startRow && row <= endRow;
    }
};

// A rule's ranges in order: its first (its own fields, the range whose
// top-left cell its relative formulas are written from), then the others a
// file lists with it ("A1:A3 C1:C3") in `moreRanges`.
template <typename Rule> QList<RuleRange> ruleRanges(const Rule& rule) {
    QList<RuleRange> out{RuleRange{rule.startCol, rule.startRow, rule.endCol, rule.endRow}};
    out.append(rule.moreRanges);
    return out;
}
// Gives a rule `ranges` (at least one), the first in its own fields; its
// formulas are left as written.
template <typename Rule> void setRuleRanges(Rule& rule, const QList<RuleRange>& ranges) {
    Q_ASSERT(!ranges.isEmpty());
    const RuleRange& first = ranges.front();
    rule.startCol = first.startCol;
    rule.startRow = first.startRow;
    rule.endCol = first.endCol;
    rule.endRow = first.endRow;
    rule.moreRanges = ranges.mid(1);
}

struct ConditionalFormat {
    std::optional<QString> fillColor;
    std::optional<QString> fontColor;
    std::optional<bool> isBold;
    std::optional<bool> isItalic;
    bool operator==(const ConditionalFormat&) const = default;
};

// The kinds of conditional-format rule with their payloads.
struct ConditionalRuleType {
    enum class Kind {
        GreaterThan,
        LessThan,
        EqualTo,
        NotEqualTo,
        Between,
        NotBetween,
        TextContains,
        TextNotContains,
        TextStartsWith,
        TextEndsWith,
        TopN,
        BottomN,
        ColorScale2,
        ColorScale3,
        DataBar,
        DuplicateValues,
        UniqueValues,
        IsBlank,
        IsNotBlank,
        AboveAverage,
        BelowAverage,
        GreaterOrEqual,
        LessOrEqual,
        // A rule of a kind not evaluated here (an expression, a bound that
        // reads cells relative to each cell): `text` holds the file's rule
        // element as written, without its priority and format index, and
        // is saved back so; it never matches.
        Kept,
    };
    Kind kind = Kind::GreaterThan;
    double value1 = 0;      // the number, or the low end of a between rule
    double value2 = 0;      // the high end of a between rule
    QString text;           // text rules; the bar colour of a data bar
    int count = 0;          // top and bottom N
    QString low, mid, high; // colour scales
    // Equal and not equal: the value is `text`, compared as = compares a
    // cell with a text, rather than the number value1.
    bool byText = false;
    // Bounds given as formulas in the engine's form ("$E$1", "5+3"), in
    // place of the first and second number: the engine computes them into
    // value1 and value2 (not a number where a bound gives none; a text into
    // `text`, for equal and not equal) and keeps them up to date
    // (ConditionalBounds). Empty for a bound given as a number.
    QString formula1 = {};
    QString formula2 = {};

    bool operator==(const ConditionalRuleType&) const = default;

    static ConditionalRuleType number(Kind k, double v) { return {k, v, 0, {}, 0, {}, {}, {}}; }
    static ConditionalRuleType range(Kind k, double a, double b) { return {k, a, b, {}, 0, {}, {}, {}}; }
    static ConditionalRuleType withText(Kind k, const QString& t) { return {k, 0, 0, t, 0, {}, {}, {}}; }
    static ConditionalRuleType equalText(Kind k, const QString& t) { return {k, 0, 0, t, 0, {}, {}, {}, true}; }
    static ConditionalRuleType rank(Kind k, int n) { return {k, 0, 0, {}, n, {}, {}, {}}; }
    static ConditionalRuleType colorScale2(const QString& lo, const QString& hi) {
        return {Kind::ColorScale2, 0, 0, {}, 0, lo, {}, hi};
    }
    static ConditionalRuleType colorScale3(const QString& lo, const QString& md, const QString& hi) {
        return {Kind::ColorScale3, 0, 0, {}, 0, lo, md, hi};
    }
    static ConditionalRuleType dataBar(const QString& color) { return withText(Kind::DataBar, color); }
    static ConditionalRuleType plain(Kind k) { return {k, 0, 0, {}, 0, {}, {}, {}}; }
    static ConditionalRuleType kept(const QString& element) { return withText(Kind::Kept, element); }
    bool hasFormulaBound() const { return !formula1.isEmpty() || !formula2.isEmpty(); }
};

struct ConditionalFormatRule {
    QUuid id = freshRecordId();
    ConditionalRuleType ruleType;
    ConditionalFormat format;
    int startCol = 0;
    int startRow = 0;
    int endCol = 0;
    int endRow = 0;
    // The rule's other ranges, past the first above (see ruleRanges()).
    QList<RuleRange> moreRanges = {};
    bool operator==(const ConditionalFormatRule&) const = default;
    bool applies(int col, int row) const {
        if (col >= startCol && col <= endCol && row >= startRow && row <= endRow)
            return true;
        return std::any_of(moreRanges.begin(), moreRanges.end(),
                           [&](const RuleRange& r) { return r.contains(col, row); });
    }
};

struct ValidationType {
    // Any: every entry is allowed; the rule holds only its messages.
    enum class Kind { WholeNumber, Decimal, List, TextLength, Date, Time, Custom, Any };
    Kind kind = Kind::List;
    std::optional<double> min; // whole number, decimal, text length; time (fractions of a day)
    std::optional<double> max;
    QStringList listValues;       // list
    std::optional<QString> after; // date
    std::optional<QString> before;
    QString formula; // custom
    // Bounds given as formulas in the engine's form, without "=" ("$D$1",
    // "Settings!$B$1*2", "Limit"), in place of min and max (after and before
    // for a date). An entry is checked against what they give at its cell:
    // their relative references are written from the rule's top-left cell.
    // Empty for a bound given as a number, or no bound.
    QString minFormula;
    QString maxFormula;
    // How an entry meets the bounds (min and max; after and before for
    // dates): within those given, bounds included (the default); strictly
    // within them (greater than, less than); or outside them (not between;
    // not equal to, when both are one value; below min or above max when
    // only that one is given).
    enum class Comparison { Within, StrictlyWithin, Outside };
    Comparison comparison = Comparison::Within;
    bool operator==(const ValidationType&) const = default;
};

enum class ValidationErrorStyle { Stop, Warning, Information };
inline constexpr RawValueTable<ValidationErrorStyle, 3> validationErrorStyleRaw{{{
    {ValidationErrorStyle::Stop, u"Stop"},
    {ValidationErrorStyle::Warning, u"Warning"},
    {ValidationErrorStyle::Information, u"Info"},
}}};

struct DataValidationRule {
    QUuid id = freshRecordId();
    ValidationType validationType;
    int startCol = 0;
    int startRow = 0;
    int endCol = 0;
    int endRow = 0;
    std::optional<QString> inputTitle;
    std::optional<QString> inputMessage;
    ValidationErrorStyle errorStyle = ValidationErrorStyle::Stop;
    std::optional<QString> errorTitle;
    std::optional<QString> errorMessage;
    bool showDropdown = true;
    // Whether the rule lets a blank pass, as files keep it ("ignore blank").
    bool allowBlank = true;
    // The rule's other ranges, past the first above (see ruleRanges()).
    QList<RuleRange> moreRanges = {};
    bool operator==(const DataValidationRule&) const = default;
    bool applies(int col, int row) const {
        if (col >= startCol && col <= endCol && row >= startRow && row <= endRow)
            return true;
        return std::any_of(moreRanges.begin(), moreRanges.end(),
                           [&](const RuleRange& r) { return r.contains(col, row); });
    }
};

enum class ChartType { Bar, Line, Pie, Area, Scatter, Combo, Waterfall };
inline constexpr RawValueTable<ChartType, 7> chartTypeRaw{{{
    {ChartType::Bar, u"Bar"},
    {ChartType::Line, u"Line"},
    {ChartType::Pie, u"Pie"},
    {ChartType::Area, u"Area"},
    {ChartType::Scatter, u"Scatter"},
    {ChartType::Combo, u"Combo"},
    {ChartType::Waterfall, u"Waterfall"},
}}};

enum class TrendlineType { Linear, Exponential, MovingAverage };
inline constexpr RawValueTable<TrendlineType, 3> trendlineTypeRaw{{{
    {TrendlineType::Linear, u"Linear"},
    {TrendlineType::Exponential, u"Exponential"},
    {TrendlineType::MovingAverage, u"Moving Avg"},
}}};

// How the bars or areas of several series stand at one category, as a file
// states it: beside one another (clustered), each from the axis (standard),
// on one another (stacked), or on one another up to the whole (percent).
enum class ChartGrouping { Standard, Clustered, Stacked, PercentStacked };
inline constexpr RawValueTable<ChartGrouping, 4> chartGroupingRaw{{{
    {ChartGrouping::Standard, u"standard"},
    {ChartGrouping::Clustered, u"clustered"},
    {ChartGrouping::Stacked, u"stacked"},
    {ChartGrouping::PercentStacked, u"percentStacked"},
}}};

inline QStringList defaultChartPalette() {
    return {QStringLiteral("4285F4"), QStringLiteral("EA4335"), QStringLiteral("FBBC04"),
            QStringLiteral("34A853"), QStringLiteral("FF6D01"), QStringLiteral("46BDC6")};
}

struct EmbeddedChart {
    QUuid id = freshRecordId();
    ChartType chartType = ChartType::Bar;
    QString title;
    int dataStartCol = 0;
    int dataStartRow = 0;
    int dataEndCol = 0;
    int dataEndRow = 0;
    bool hasHeaderRow = true;
    bool hasCategoryColumn = true;
    int anchorCol = 0;
    int anchorRow = 0;
    int widthCols = 6;
    int heightRows = 15;
    bool showLegend = true;
    bool showGridLines = true;
    QStringList colorPalette = defaultChartPalette();
    bool showTrendline = false;
    TrendlineType trendlineType = TrendlineType::Linear;
    bool useSecondaryYAxis = false;
    // A combo chart's leading series that draw as bars; the rest draw as lines.
    int comboBarSeries = 1;
    // What a file said of its bars and areas, written back as read; none for
    // a chart made here (its bars and areas stack, at the default gap).
    std::optional<ChartGrouping> grouping;
    std::optional<int> barOverlap; // -100..100, percent of a bar's width
    std::optional<int> barGapWidth; // 0..500, percent of a bar's width
    bool operator==(const EmbeddedChart&) const = default;
};

enum class SparklineType { Line, Bar, WinLoss };
inline constexpr RawValueTable<SparklineType, 3> sparklineTypeRaw{{{
    {SparklineType::Line, u"Line"},
    {SparklineType::Bar, u"Bar"},
    {SparklineType::WinLoss, u"Win/Loss"},
}}};

struct Sparkline {
    QUuid id = freshRecordId();
    SparklineType type = SparklineType::Line;
    int dataStartCol = 0;
    int dataStartRow = 0;
    int dataEndCol = 0;
    int dataEndRow = 0;
    int locationCol = 0;
    int locationRow = 0;
    QString colorHex = QStringLiteral("4285F4");
    bool showHighPoint = false;
    bool showLowPoint = false;
    bool showFirstPoint = false;
    bool showLastPoint = false;
    double lineWidth = 1.5;
    bool operator==(const Sparkline&) const = default;
};

enum class AggregationType { Sum, Count, Average, Min, Max };
inline constexpr RawValueTable<AggregationType, 5> aggregationTypeRaw{{{
    {AggregationType::Sum, u"SUM"},
    {AggregationType::Count, u"COUNT"},
    {AggregationType::Average, u"AVERAGE"},
    {AggregationType::Min, u"MIN"},
    {AggregationType::Max, u"MAX"},
}}};

struct PivotTable {
    QUuid id = freshRecordId();
    QString name;
    int sourceStartCol = 0;
    int sourceStartRow = 0;
    int sourceEndCol = 0;
    int sourceEndRow = 0;
    int rowField = 0;
    std::optional<int> columnField;
    int valueField = 0;
    AggregationType aggregation = AggregationType::Sum;
    int outputStartCol = 0;
    int outputStartRow = 0;
    bool operator==(const PivotTable&) const = default;
};

struct OutlineGroup {
    QUuid id = freshRecordId();
    int startRow = 0;
    int endRow = 0;
    int level = 1;
    bool isCollapsed = false;
    int summaryRow = 0;
    bool operator==(const OutlineGroup&) const = default;
};

// The block an auto filter works on: the header row (its buttons), the data
// rows below it down to `lastRow`, and the columns `left`..`right`. Only the
// data rows are ever hidden.
struct FilterRange {
    int headerRow = 0;
    int lastRow = 0;
    int left = 0;
    int right = 0;
    bool operator==(const FilterRange&) const = default;
};

// A sheet's auto filter (RowFilter applies it): its block, and per column of
// the sheet the texts a data row may show there (NFC forms of the cells'
// unformatted texts; the empty text lets empty cells show). A column without
// an entry is not filtered.
struct AutoFilter {
    FilterRange range;
    QMap<int, QSet<QString>> choices;
    // Data rows shown whatever they hold (rows inserted under the filter, or
    // rows a file showed though its condition hides them).
    QSet<int> shownRows;
    bool operator==(const AutoFilter&) const = default;
};

struct SheetProtectionOptions {
    bool allowSelectLockedCells = true;
    bool allowSelectUnlockedCells = true;
    bool allowFormatCells = false;
    bool allowFormatColumns = false;
    bool allowFormatRows = false;
    bool allowInsertColumns = false;
    bool allowInsertRows = false;
    bool allowDeleteColumns = false;
    bool allowDeleteRows = false;
    bool allowSort = false;
    bool allowAutoFilter = false;
    bool allowEditObjects = false; // move, resize and delete charts
    bool operator==(const SheetProtectionOptions&) const = default;
};

struct Scenario {
    QUuid id = freshRecordId();
    QString name;
    QMap<QString, QString> changingCells; // value text by A1 reference
    QString comment;
    QUuid sheetId; // the sheet it was captured from (files keep it with that sheet)
    bool operator==(const Scenario&) const = default;
};
