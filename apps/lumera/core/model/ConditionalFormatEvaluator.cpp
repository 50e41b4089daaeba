#include "model/ConditionalFormatEvaluator.h"

#include "formatkit/HexColor.h"
#include "formatkit/NumberText.h"
#include "model/DecimalRounding.h"
#include "model/TextUnits.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using Kind = ConditionalRuleType::Kind;

// Colours a scale or bar falls back to when its stored colour is no colour.
constexpr quint32 kDefaultLow = 0xF8696B;
constexpr quint32 kDefaultMid = 0xFFEB84;
constexpr quint32 kDefaultHigh = 0x63BE7B;
constexpr quint32 kDefaultBar = 0x638EC6;

quint32 colorOr(const QString& text, quint32 fallback) {
    const auto argb = HexColor::parse(text, HexColor::Accept::SixDigits);
    return argb ? (*argb & 0xFFFFFFu) : fallback;
}

std::optional<QString> normalizedColor(const std::optional<QString>& text) {
    return text ? HexColor::normalized(*text, HexColor::Accept::SixDigits) : std::nullopt;
}

bool needsNumbers(Kind kind) {
    switch (kind) {
    case Kind::TopN:
    case Kind::BottomN:
    case Kind::ColorScale2:
    case Kind::ColorScale3:
    case Kind::DataBar:
    case Kind::AboveAverage:
    case Kind::BelowAverage:
        return true;
    default:
        return false;
    }
}

// Blank means only tabs and Unicode space separators; a line break is not blank.
bool isBlankText(QStringView text) {
    for (QChar c : text)
        if (c != u'\t' && c.category() != QChar::Separator_Space)
            return false;
    return true;
}

// Visits the shown text of every stored cell of the rule's ranges, each
// cell once where ranges overlap; cells never written show "" and no rule's
// figures count an empty text.
template <typename Visit> void walkRange(const ConditionalFormatRule& rule, const Sheet& cells, Visit visit) {
    if (rule.moreRanges.isEmpty()) {
        cells.forEachStoredCellIn(rule.startRow, rule.startCol, rule.endRow, rule.endCol,
                                  [&](int, int, const Cell& cell) { visit(cell.displayValue()); });
        return;
    }
    QSet<qint64> seen;
    for (const RuleRange& r : ruleRanges(rule)) {
        cells.forEachStoredCellIn(r.startRow, r.startCol, r.endRow, r.endCol, [&](int row, int col, const Cell& cell) {
            const qint64 key = qint64(row) * kMaxColumns + col;
            if (seen.contains(key))
                return;
            seen.insert(key);
            visit(cell.displayValue());
        });
    }
}

// Whether the shown value equals the rule's value as `=` has it: numbers at
// the digits they show (0.1+0.2 equals 0.3), a text that reads as a number
// as that number, texts canonically and without regard to case, a blank cell
// as 0 or the empty text, values of other kinds never. An error equals
// nothing. `n` is the number the cell is compared as (a blank's 0).
bool equalsAsFormulasDo(const ConditionalRuleType& type, const CellValue& shown, const QString& text,
                        const std::optional<double>& n) {
    if (shown.isError())
        return false;
    if (!type.byText)
        return n && DecimalRounding::same(*n, type.value1);
    if (shown.isEmpty())
        return type.text.isEmpty();
    if (shown.isNumber() || shown.isBoolean()) {
        const std::optional<double> v = NumberText::parse(type.text);
        return shown.isNumber() && v && DecimalRounding::same(*n, *v);
    }
    return TextUnits::compareIgnoringCase(text, type.text) == 0;
}

// Whether a rule's bounds computed from formulas are values it compares
// with: a bound that gave an error, or no number where a number is
// compared, matches no cell.
bool boundsUsable(const ConditionalRuleType& type) {
    if (!type.hasFormulaBound())
        return true;
    const bool two = type.kind == Kind::Between || type.kind == Kind::NotBetween;
    return (type.byText || std::isfinite(type.value1)) && (!two || std::isfinite(type.value2));
}

// From this length a text is tested once per rule, however many cells share it.
constexpr qsizetype kLongText = 1024;

} // namespace

// The outcomes of the rules on one long text, kept with the text (so its
// storage, the key, lives as long as the entry).
struct ConditionalFormatEvaluator::LongText {
    QString text;
    std::vector<qint8> matched; // per rule: -1 not tested yet, else 0 or 1
};

// What one rule needs, prepared once: its payload read and the figures of its range.
struct ConditionalFormatEvaluator::RuleFigures {
    ConditionalStyle format; // the rule's own format with its colours checked
    QString text;            // text rules: canonical form, lower-cased for starts/ends
    quint32 low = kDefaultLow;
    quint32 mid = kDefaultMid;
    quint32 high = kDefaultHigh;
    QString barColor;

    qsizetype numberCount = 0;
    double smallest = 0;
    double largest = 0;
    double mean = 0;
    double threshold = 0;
    QHash<QString, int> textCounts; // canonical text -> occurrences in the range
};

ConditionalFormatEvaluator::ConditionalFormatEvaluator(QList<ConditionalFormatRule> rules, const Sheet& cells)
    : m_rules(std::move(rules)), m_cells(cells), m_figures(size_t(m_rules.size())) {}

ConditionalFormatEvaluator::ConditionalFormatEvaluator(const Sheet& sheet)
    : ConditionalFormatEvaluator(sheet.conditionalFormats, sheet) {}

ConditionalFormatEvaluator::~ConditionalFormatEvaluator() = default;

bool ConditionalFormatEvaluator::isCurrentFor(const Sheet& sheet) const {
    return m_cells.sharesCellsWith(sheet) && m_rules == sheet.conditionalFormats;
}

const ConditionalFormatEvaluator::RuleFigures&
ConditionalFormatEvaluator::figuresFor(qsizetype ruleIndex) const {
    std::unique_ptr<RuleFigures>& slot = m_figures[size_t(ruleIndex)];
    if (slot)
        return *slot;
    slot = std::make_unique<RuleFigures>();
    RuleFigures& f = *slot;
    const ConditionalFormatRule& rule = m_rules[ruleIndex];
    const ConditionalRuleType& type = rule.ruleType;

    f.format.fillColor = normalizedColor(rule.format.fillColor);
    f.format.fontColor = normalizedColor(rule.format.fontColor);
    f.format.isBold = rule.format.isBold;
    f.format.isItalic = rule.format.isItalic;
    switch (type.kind) {
    case Kind::TextContains:
    case Kind::TextNotContains:
        f.text = TextUnits::nfc(type.text);
        break;
    case Kind::TextStartsWith:
    case Kind::TextEndsWith:
        f.text = TextUnits::nfc(type.text).toLower();
        break;
    case Kind::ColorScale2:
    case Kind::ColorScale3:
        f.low = colorOr(type.low, kDefaultLow);
        f.mid = colorOr(type.mid, kDefaultMid);
        f.high = colorOr(type.high, kDefaultHigh);
        break;
    case Kind::DataBar:
        f.barColor = HexColor::toHex(colorOr(type.text, kDefaultBar));
        break;
    default:
        break;
    }

    if (needsNumbers(type.kind)) {
        std::vector<double> numbers;
        walkRange(rule, m_cells, [&](const QString& text) {
            if (const auto n = NumberText::parse(text); n && std::isfinite(*n))
                numbers.push_back(*n);
        });
        f.numberCount = qsizetype(numbers.size());
        if (!numbers.empty()) {
            const auto [lo, hi] = std::minmax_element(numbers.begin(), numbers.end());
            f.smallest = *lo;
            f.largest = *hi;
            double sum = 0;
            for (double n : numbers)
                sum += n;
            f.mean = sum / double(numbers.size());
            if (!std::isfinite(f.mean)) { // the sum overflowed; share out first
                f.mean = 0;
                for (double n : numbers)
                    f.mean += n / double(numbers.size());
            }
            const qsizetype k = type.count;
            if (k >= 1 && (type.kind == Kind::TopN || type.kind == Kind::BottomN)) {
                const bool top = type.kind == Kind::TopN;
                if (k >= f.numberCount) {
                    f.threshold = top ? f.smallest : f.largest;
                } else {
                    const auto nth = numbers.begin() + (k - 1);
                    if (top)
                        std::nth_element(numbers.begin(), nth, numbers.end(), std::greater<double>());
                    else
                        std::nth_element(numbers.begin(), nth, numbers.end());
                    f.threshold = *nth;
                }
            }
        }
    } else if (type.kind == Kind::DuplicateValues || type.kind == Kind::UniqueValues) {
        // A long text that many cells share is counted by place and put in
        // canonical form once.
        QHash<const QChar*, std::pair<QString, qsizetype>> longTexts;
        walkRange(rule, m_cells, [&](const QString& text) {
            if (text.size() >= kLongText) {
                auto& [kept, count] = longTexts[text.constData()];
                if (count == 0 || kept.size() == text.size()) {
                    kept = text;
                    ++count;
                    return;
                }
            }
            if (!text.isEmpty())
                ++f.textCounts[TextUnits::nfc(text)];
        });
        for (const auto& [text, count] : std::as_const(longTexts))
            f.textCounts[TextUnits::nfc(text)] += count;
    }
    return f;
}

std::optional<ConditionalStyle> ConditionalFormatEvaluator::evaluate(int col, int row) const {
    std::optional<ConditionalStyle> result;
    // The cell's text, its number and its canonical form are read once, on
    // the first rule that covers the cell, however many rules test them.
    std::optional<QString> cellText;
    std::optional<double> n;
    CellValue shown;
    std::optional<QString> canonical;
    std::optional<QString> lowered;
    const auto nfc = [&] {
        if (!canonical)
            canonical = TextUnits::nfc(*cellText);
        return *canonical;
    };
    const auto lower = [&] {
        if (!lowered)
            lowered = nfc().toLower();
        return *lowered;
    };
    for (qsizetype i = 0; i < m_rules.size(); ++i) {
        const ConditionalFormatRule& rule = m_rules[i];
        if (!rule.applies(col, row))
            continue;
        const ConditionalRuleType& type = rule.ruleType;
        if (!boundsUsable(type))
            continue;
        const RuleFigures& f = figuresFor(i);
        if (!cellText) {
            const Cell& cell = m_cells.cellAt(row, col);
            cellText = cell.displayValue();
            shown = cell.shownValue();
            n = NumberText::parse(*cellText);
        }
        const QString& text = *cellText;
        // A long text (one a file repeats in many cells) is searched, folded
        // and counted once per rule: the cells that share it share the outcome.
        const auto once = [&](const auto& test) -> bool {
            if (text.size() < kLongText || !shown.isText())
                return test();
            LongText& entry = m_longTexts[text.constData()];
            if (entry.matched.empty()) {
                entry.text = text;
                entry.matched.assign(size_t(m_rules.size()), -1);
            }
            qint8& known = entry.matched[size_t(i)];
            if (known < 0)
                known = test() ? 1 : 0;
            return known == 1;
        };
        // The comparisons of a rule with a number take a blank cell for 0, as
        // "=", "<" and ">" do; the rules of a range's figures leave it out.
        const std::optional<double> compared = n ? n : shown.isEmpty() ? std::optional<double>(0.0) : std::nullopt;

        ConditionalStyle contribution;
        bool matched = false;
        bool ownFormat = true;
        const bool spread = n && f.numberCount >= 2 && f.largest > f.smallest;
        const double position = spread ? (*n - f.smallest) / (f.largest - f.smallest) : 0;
        switch (type.kind) {
        // The comparisons are those of = and <, > in formulas.
        case Kind::GreaterThan:
            matched = compared && DecimalRounding::compare(*compared, type.value1) > 0;
            break;
        case Kind::LessThan:
            matched = compared && DecimalRounding::compare(*compared, type.value1) < 0;
            break;
        case Kind::GreaterOrEqual:
            matched = compared && DecimalRounding::compare(*compared, type.value1) >= 0;
            break;
        case Kind::LessOrEqual:
            matched = compared && DecimalRounding::compare(*compared, type.value1) <= 0;
            break;
        case Kind::Kept:
            break;
        case Kind::EqualTo:
            matched = once([&] { return equalsAsFormulasDo(type, shown, text, compared); });
            break;
        case Kind::NotEqualTo:
            matched = !shown.isError() && !once([&] { return equalsAsFormulasDo(type, shown, text, compared); });
            break;
        case Kind::Between:
            matched = compared && DecimalRounding::compare(type.value1, *compared) <= 0 &&
                      DecimalRounding::compare(*compared, type.value2) <= 0;
            break;
        case Kind::NotBetween:
            matched = compared && (DecimalRounding::compare(*compared, type.value1) < 0 ||
                                   DecimalRounding::compare(*compared, type.value2) > 0);
            break;
        case Kind::TextContains:
            matched = !f.text.isEmpty() && once([&] { return nfc().contains(f.text, Qt::CaseInsensitive); });
            break;
        case Kind::TextNotContains:
            matched = f.text.isEmpty() || !once([&] { return nfc().contains(f.text, Qt::CaseInsensitive); });
            break;
        case Kind::TextStartsWith:
            // An empty prefix matches every cell, a never-written one (null text) included.
            matched = f.text.isEmpty() || once([&] { return lower().startsWith(f.text); });
            break;
        case Kind::TextEndsWith:
            matched = f.text.isEmpty() || once([&] { return lower().endsWith(f.text); });
            break;
        case Kind::TopN:
            matched = n && type.count >= 1 && f.numberCount > 0 && *n >= f.threshold;
            break;
        case Kind::BottomN:
            matched = n && type.count >= 1 && f.numberCount > 0 && *n <= f.threshold;
            break;
        case Kind::ColorScale2:
        case Kind::ColorScale3:
            matched = spread;
            ownFormat = false;
            if (!matched)
                break;
            if (type.kind == Kind::ColorScale2)
                contribution.fillColor = blendColors(f.low, f.high, position);
            else
                contribution.fillColor = position < 0.5 ? blendColors(f.low, f.mid, 2 * position)
                                                        : blendColors(f.mid, f.high, 2 * (position - 0.5));
            break;
        case Kind::DataBar:
            matched = spread;
            ownFormat = false;
            if (matched)
                contribution.dataBar = DataBarFill{f.barColor, std::clamp(position, 0.0, 1.0)};
            break;
        case Kind::DuplicateValues:
            matched = !text.isEmpty() && once([&] { return f.textCounts.value(nfc()) >= 2; });
            break;
        case Kind::UniqueValues:
            matched = !text.isEmpty() && once([&] { return f.textCounts.value(nfc()) == 1; });
            break;
        case Kind::IsBlank:
            matched = once([&] { return isBlankText(text); });
            break;
        case Kind::IsNotBlank:
            matched = !once([&] { return isBlankText(text); });
            break;
        case Kind::AboveAverage:
            matched = n && f.numberCount > 0 && *n > f.mean;
            break;
        case Kind::BelowAverage:
            matched = n && f.numberCount > 0 && *n < f.mean;
            break;
        }
        if (!matched)
            continue;
        if (ownFormat)
            contribution = f.format;
        if (!result)
            result = ConditionalStyle();
        if (contribution.fillColor)
            result->fillColor = contribution.fillColor;
        if (contribution.fontColor)
            result->fontColor = contribution.fontColor;
        if (contribution.isBold)
            result->isBold = contribution.isBold;
        if (contribution.isItalic)
            result->isItalic = contribution.isItalic;
        if (contribution.dataBar)
            result->dataBar = contribution.dataBar;
    }
    return result;
}

std::optional<ConditionalStyle>
ConditionalFormatEvaluator::evaluate(const QList<ConditionalFormatRule>& rules, int col, int row,
                                     const Sheet& cells) {
    return ConditionalFormatEvaluator(rules, cells).evaluate(col, row);
}

QString ConditionalFormatEvaluator::blendColors(quint32 low, quint32 high, double fraction) {
    quint32 out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const double a = double((low >> shift) & 0xFF);
        const double b = double((high >> shift) & 0xFF);
        const double c = std::trunc((b - a) * fraction + a);
        const quint32 channel = std::isfinite(c) ? quint32(std::clamp(c, 0.0, 255.0)) : 0;
        out |= channel << shift;
    }
    return HexColor::toHex(out);
}
