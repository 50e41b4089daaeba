/*
 * Reads a worksheet's conditional formatting from XML events and turns each cfRule into a rule of
 * the document's model. While a rule is open, its fields are gathered in m_rule and its markup is
 * written out again in m_element. At the rule's end finishRule() picks a modelled type, or keeps
 * the markup where the model cannot express the rule, and adds the result to m_done. rules() is
 * for after the parse: it puts the finished rules in priority order and attaches the formats that
 * they name by index.
 */
#include "io/xlsx/XlsxConditionalFormatReader.h"

#include "formatkit/HexColor.h"
#include "formatkit/NumberText.h"
#include "formatkit/XmlText.h"
#include "formula/ConditionalBounds.h"
#include "formula/FormulaTokenizer.h"
#include "io/xlsx/XlsxFormulaText.h"
#include "io/xlsx/XlsxRange.h"
#include "io/xlsx/XlsxXml.h"
#include "model/LumeraDocument.h"

#include <algorithm>

namespace {

using Kind = ConditionalRuleType::Kind;

// The text of a formula that is one string literal ("Reorder"); none for
// any other formula.
std::optional<QString> stringLiteral(const QString& formula) {
    // A joined text such as "a"&"b" is more than one token, so it counts as a formula and not as a
    // literal.
    const QList<Token> tokens = FormulaTokenizer(formula).tokenize();
    if (tokens.size() != 1 || tokens.front().kind != Token::Kind::String)
        return std::nullopt;
    return tokens.front().text;
}

// Appends a start tag as this format writes it: the local name, and the
// attributes that carry no prefix, escaped.
void appendStartTag(QString& out, std::string_view name, const XmlEventReader::Attributes& a,
                    std::initializer_list<std::string_view> leftOut = {}) {
    out += u'<' + QString::fromUtf8(name.data(), qsizetype(name.size()));
    // Element names lose their prefix and prefixed attributes are dropped, so the kept text does
    // not depend on namespace declarations made elsewhere in the source file.
    for (int i = 0; i < a.count(); ++i) {
        const std::string_view attribute = a.nameAt(i);
        if (attribute.find(':') != std::string_view::npos ||
            std::find(leftOut.begin(), leftOut.end(), attribute) != leftOut.end())
            continue;
        out += u' ' + QString::fromUtf8(attribute.data(), qsizetype(attribute.size())) + QStringLiteral("=\"") +
               XmlText::escapeAttribute(QString::fromUtf8(a.valueAt(i).data(), qsizetype(a.valueAt(i).size()))) +
               u'"';
    }
    out += u'>';
}

} // namespace

void XlsxConditionalFormatReader::startElement(std::string_view qname, const XmlEventReader::Attributes& a) {
    const std::string_view name = XlsxXml::localName(qname);
    if (m_inRule) {
        // The depth counts extLst and everything nested in it. endElement() takes one off for each
        // closing tag, so recording resumes just after extLst itself has closed, and nothing
        // inside it reaches m_rule or m_element.
        if (m_skipDepth > 0 || name == "extLst") {
            ++m_skipDepth;
            return;
        }
        appendStartTag(m_element, name, a);
    }
    if (name == "conditionalFormatting") {
        // One sqref may list several areas; every rule up to the closing tag applies to all of
        // them.
        m_ranges = XlsxRange::areas(a.text("sqref"));
    } else if (name == "cfRule") {
        m_inRule = true;
        m_skipDepth = 0;
        m_element.clear();
        // The format index and the priority are held in m_rule instead, as rules() uses them up:
        // one to look up the format, the other to sort.
        appendStartTag(m_element, name, a, {"dxfId", "priority"});
        m_rule = {};
        const auto percent = a.value("percent");
        const auto stdDev = a.value("stdDev");
        const auto equalAverage = a.value("equalAverage");
        // The modelled types have no place for these settings. Without this mark, a rule for the
        // top 10 percent would turn into one for the top 10 items.
        m_rule.unmodelled = (percent && XlsxXml::isTrue(*percent)) || (stdDev && *stdDev != "0") ||
                            (equalAverage && XlsxXml::isTrue(*equalAverage));
        m_rule.type = a.text("type");
        m_rule.op = a.text("operator");
        m_rule.text = XmlText::decodeEscapes(a.text("text"));
        // With no dxfId the index is -1, which rules() takes as no format. A missing priority
        // becomes 0 and sorts ahead of positive ones.
        m_rule.dxfId = XlsxXml::wholeNumber(a.valueOr("dxfId", "")).value_or(-1);
        m_rule.priority = XlsxXml::wholeNumber(a.valueOr("priority", "")).value_or(0);
        m_rule.bottom = XlsxXml::isTrue(a.valueOr("bottom", ""));
        // A missing attribute means above average, so only an explicit false value selects below.
        const auto above = a.value("aboveAverage");
        m_rule.belowAverage = above && (*above == "0" || *above == "false");
        // Clamped while still 64 bits wide, so the narrowing to int cannot overflow: 5000 becomes
        // 1000, and a missing or unreadable rank 10.
        m_rule.rank =
            int(std::clamp<qint64>(XlsxXml::wholeNumber(a.valueOr("rank", "10")).value_or(10), 0, 1000));
    } else if (m_inRule && name == "formula") {
        m_inFormula = true;
        // The entry is added before any text arrives, so an empty formula still holds its place
        // and the second bound stays at index 1.
        m_rule.formulas.append(QString());
    } else if (m_inRule && name == "color") {
        // A colour that cannot be read is stored as an empty string, not skipped. A three-colour
        // scale with one such colour still counts three, and so is kept as written instead of
        // passing for a two-colour scale.
        m_rule.colors.append(
            HexColor::normalized(a.text("rgb"), HexColor::Accept::SixOrEightAlpha).value_or(QString()));
    }
}

void XlsxConditionalFormatReader::text(std::string_view t) {
    // Text may come in several pieces, so both copies are appended to. The markup copy is escaped
    // again; the formula copy stays plain.
    if (m_inRule && m_skipDepth == 0)
        m_element += XmlText::escape(XlsxXml::text(t));
    if (m_inFormula && !m_rule.formulas.isEmpty())
        m_rule.formulas.back() += XlsxXml::text(t);
}

void XlsxConditionalFormatReader::endElement(std::string_view qname) {
    const std::string_view name = XlsxXml::localName(qname);
    if (m_inRule) {
        if (m_skipDepth > 0) {
            --m_skipDepth;
            return;
        }
        // The closing tag has to be added before finishRule() runs below, as that may copy
        // m_element as the whole rule.
        m_element += QStringLiteral("</") + QString::fromUtf8(name.data(), qsizetype(name.size())) + u'>';
    }
    if (name == "formula")
        m_inFormula = false;
    else if (name == "cfRule" && m_inRule)
        finishRule();
    else if (name == "conditionalFormatting")
        m_ranges.clear();
}

void XlsxConditionalFormatReader::keepAsWritten(Pending& p) const {
    // Valid only until the next cfRule starts, which clears m_element.
    p.rule.ruleType = ConditionalRuleType::kept(m_element);
}

void XlsxConditionalFormatReader::finishRule() {
    m_inRule = false;
    // A rule without a readable range has no cells to apply to and is dropped.
    if (m_ranges.isEmpty())
        return;
    Pending p = m_rule;
    ConditionalRuleType& t = p.rule.ruleType;
    const QString& type = p.type;
    if (p.unmodelled) {
        keepAsWritten(p);
    } else if (type == u"cellIs") {
        static const std::pair<const char*, Kind> ops[] = {{"greaterThan", Kind::GreaterThan},
                                                           {"greaterThanOrEqual", Kind::GreaterOrEqual},
                                                           {"lessThan", Kind::LessThan},
                                                           {"lessThanOrEqual", Kind::LessOrEqual},
                                                           {"equal", Kind::EqualTo},
                                                           {"notEqual", Kind::NotEqualTo},
                                                           {"between", Kind::Between},
                                                           {"notBetween", Kind::NotBetween}};
        const auto op = std::find_if(std::begin(ops), std::end(ops),
                                     [&](const auto& o) { return p.op == QLatin1String(o.first); });
        const bool two = op != std::end(ops) && (op->second == Kind::Between || op->second == Kind::NotBetween);
        const bool equality = op != std::end(ops) && (op->second == Kind::EqualTo || op->second == Kind::NotEqualTo);
        // Each bound a number, a text (equal, not equal), or a formula the
        // engine computes once for the whole range (relative references
        // name one cell where the range is one cell).
        const qsizetype bounds = two ? 2 : 1;
        const RuleRange& first = m_ranges.front();
        const bool oneCell =
            m_ranges.size() == 1 && first.startCol == first.endCol && first.startRow == first.endRow;
        // An unknown operator or a missing bound rules out evaluation, and so does a relative
        // reference over more than one cell. A bound of A2 on B2:B10 keeps the rule as written;
        // $A$1 there, or A2 on B2 alone, is modelled.
        bool evaluable = op != std::end(ops) && p.formulas.size() >= bounds;
        for (qsizetype i = 0; evaluable && i < bounds; ++i) {
            const QString formula = XlsxFormulaText::fromFile(p.formulas[i].trimmed());
            evaluable = !formula.isEmpty() && (oneCell || !ConditionalBounds::readsRelativeCells(formula));
        }
        if (!evaluable) {
            keepAsWritten(p);
        } else if (const std::optional<QString> text = equality ? stringLiteral(p.formulas[0]) : std::nullopt) {
            t = ConditionalRuleType::equalText(op->second, *text);
        } else {
            t = ConditionalRuleType::plain(op->second);
            // A number goes into the value and leaves the formula empty; anything else goes into
            // the formula. Between 10 and $B$1 gives value1 = 10 and formula2 = $B$1.
            const auto bound = [&](qsizetype i, double& value, QString& formula) {
                if (const std::optional<double> n = NumberText::parse(p.formulas[i].trimmed()))
                    value = *n;
                else
                    formula = XlsxFormulaText::fromFile(p.formulas[i].trimmed());
            };
            bound(0, t.value1, t.formula1);
            if (two)
                bound(1, t.value2, t.formula2);
        }
    } else if (type == u"containsText" || type == u"notContainsText" || type == u"beginsWith" ||
               type == u"endsWith") {
        const Kind k = type == u"containsText"      ? Kind::TextContains
                       : type == u"notContainsText" ? Kind::TextNotContains
                       : type == u"beginsWith"      ? Kind::TextStartsWith
                                                    : Kind::TextEndsWith;
        t = ConditionalRuleType::withText(k, p.text);
    } else if (type == u"top10") {
        t = ConditionalRuleType::rank(p.bottom ? Kind::BottomN : Kind::TopN, p.rank);
    } else if (type == u"colorScale" && p.colors.size() == 2 && !p.colors[0].isEmpty() &&
               !p.colors[1].isEmpty()) {
        t = ConditionalRuleType::colorScale2(p.colors[0], p.colors[1]);
    } else if (type == u"colorScale" && p.colors.size() == 3 && !p.colors.contains(QString())) {
        t = ConditionalRuleType::colorScale3(p.colors[0], p.colors[1], p.colors[2]);
    } else if (type == u"dataBar" && !p.colors.isEmpty() && !p.colors[0].isEmpty()) {
        t = ConditionalRuleType::dataBar(p.colors[0]);
    } else if (type == u"duplicateValues") {
        t = ConditionalRuleType::plain(Kind::DuplicateValues);
    } else if (type == u"uniqueValues") {
        t = ConditionalRuleType::plain(Kind::UniqueValues);
    } else if (type == u"containsBlanks") {
        t = ConditionalRuleType::plain(Kind::IsBlank);
    } else if (type == u"notContainsBlanks") {
        t = ConditionalRuleType::plain(Kind::IsNotBlank);
    } else if (type == u"aboveAverage") {
        t = ConditionalRuleType::plain(p.belowAverage ? Kind::BelowAverage : Kind::AboveAverage);
    } else {
        // Reached by types without a branch above, such as expression or iconSet, and by colour
        // scales and data bars whose colours did not fit their branch.
        keepAsWritten(p);
    }
    setRuleRanges(p.rule, m_ranges);
    p.order = m_done.size();
    m_done.append(p);
}

QList<ConditionalFormatRule> XlsxConditionalFormatReader::rules(const QList<ConditionalFormat>& dxfs) const {
    QList<Pending> sorted = m_done;
    // Lower numbers come first. The sort is stable, so equal priorities stay in file order: 2, 1,
    // 1 gives the second rule, the third, then the first.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Pending& a, const Pending& b) { return a.priority < b.priority; });
    QList<ConditionalFormatRule> out;
    out.reserve(sorted.size());
    for (Pending& p : sorted) {
        const Kind k = p.rule.ruleType.kind;
        // Colour scales and data bars draw with their own colours and take no format. For other
        // kinds, an index outside the list leaves the rule's format at its default.
        const bool formatted = k != Kind::ColorScale2 && k != Kind::ColorScale3 && k != Kind::DataBar;
        // A kept rule keeps the look its format index named, if any.
        if (formatted && p.dxfId >= 0 && p.dxfId < dxfs.size())
            p.rule.format = dxfs[qsizetype(p.dxfId)];
        out.append(p.rule);
    }
    return out;
}
