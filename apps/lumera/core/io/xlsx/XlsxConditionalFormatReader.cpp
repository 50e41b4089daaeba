#include "io/xlsx/XlsxConditionalFormatReader.h"

#include "formatkit/HexColor.h"
#include "formatkit/NumberText.h"
#include "formatkit/XmlText.h"
#include "formula/FormulaTokenizer.h"
#include "io/xlsx/XlsxXml.h"
#include "model/LumeraDocument.h"

#include <algorithm>

namespace {

using Kind = ConditionalRuleType::Kind;

// The first area of a range list ("A1:B5 D1:D3" -> A1:B5), corners ordered.
std::optional<std::array<int, 4>> firstArea(const QString& sqref) {
    const QString area = sqref.trimmed().section(u' ', 0, 0);
    const QStringList ends = area.split(u':', Qt::SkipEmptyParts);
    if (ends.isEmpty() || ends.size() > 2)
        return std::nullopt;
    const auto a = LumeraDocument::parseCellRef(ends[0]);
    const auto b = ends.size() == 2 ? LumeraDocument::parseCellRef(ends[1]) : a;
    if (!a || !b)
        return std::nullopt;
    return std::array<int, 4>{qMin(a->col, b->col), qMin(a->row, b->row), qMax(a->col, b->col),
                              qMax(a->row, b->row)};
}

// The text of a formula that is one string literal ("Reorder"); none for
// any other formula.
std::optional<QString> stringLiteral(const QString& formula) {
    const QList<Token> tokens = FormulaTokenizer(formula).tokenize();
    if (tokens.size() != 1 || tokens.front().kind != Token::Kind::String)
        return std::nullopt;
    return tokens.front().text;
}

} // namespace

void XlsxConditionalFormatReader::startElement(std::string_view qname, const XmlEventReader::Attributes& a) {
    const std::string_view name = XlsxXml::localName(qname);
    if (name == "conditionalFormatting") {
        m_range = firstArea(a.text("sqref"));
    } else if (name == "cfRule") {
        m_inRule = true;
        m_rule = {};
        m_rule.type = a.text("type");
        m_rule.op = a.text("operator");
        m_rule.text = XmlText::decodeEscapes(a.text("text"));
        m_rule.dxfId = XlsxXml::wholeNumber(a.valueOr("dxfId", "")).value_or(-1);
        m_rule.priority = XlsxXml::wholeNumber(a.valueOr("priority", "")).value_or(0);
        m_rule.bottom = XlsxXml::isTrue(a.valueOr("bottom", ""));
        const auto above = a.value("aboveAverage");
        m_rule.belowAverage = above && (*above == "0" || *above == "false");
        m_rule.rank =
            int(std::clamp<qint64>(XlsxXml::wholeNumber(a.valueOr("rank", "10")).value_or(10), 0, 1000));
    } else if (m_inRule && name == "formula") {
        m_inFormula = true;
        m_rule.formulas.append(QString());
    } else if (m_inRule && name == "color") {
        m_rule.colors.append(
            HexColor::normalized(a.text("rgb"), HexColor::Accept::SixOrEightAlpha).value_or(QString()));
    }
}

void XlsxConditionalFormatReader::text(std::string_view t) {
    if (m_inFormula && !m_rule.formulas.isEmpty())
        m_rule.formulas.back() += XlsxXml::text(t);
}

void XlsxConditionalFormatReader::endElement(std::string_view qname) {
    const std::string_view name = XlsxXml::localName(qname);
    if (name == "formula")
        m_inFormula = false;
    else if (name == "cfRule" && m_inRule)
        finishRule();
    else if (name == "conditionalFormatting")
        m_range.reset();
}

void XlsxConditionalFormatReader::finishRule() {
    m_inRule = false;
    if (!m_range)
        return;
    Pending p = m_rule;
    ConditionalRuleType& t = p.rule.ruleType;
    auto number = [&](qsizetype i) {
        return i < p.formulas.size() ? NumberText::parse(p.formulas[i]) : std::nullopt;
    };
    const QString& type = p.type;
    if (type == u"cellIs") {
        static const std::pair<const char*, Kind> ops[] = {{"greaterThan", Kind::GreaterThan},
                                                           {"lessThan", Kind::LessThan},
                                                           {"equal", Kind::EqualTo},
                                                           {"notEqual", Kind::NotEqualTo},
                                                           {"between", Kind::Between},
                                                           {"notBetween", Kind::NotBetween}};
        const auto op = std::find_if(std::begin(ops), std::end(ops),
                                     [&](const auto& o) { return p.op == QLatin1String(o.first); });
        if (op == std::end(ops))
            return;
        const bool two = op->second == Kind::Between || op->second == Kind::NotBetween;
        const bool equality = op->second == Kind::EqualTo || op->second == Kind::NotEqualTo;
        if (const std::optional<QString> text = equality ? stringLiteral(p.formulas.value(0)) : std::nullopt) {
            t = ConditionalRuleType::equalText(op->second, *text);
        } else {
            const auto a = number(0), b = number(1);
            if (!a || (two && !b))
                return;
            t = two ? ConditionalRuleType::range(op->second, *a, *b)
                    : ConditionalRuleType::number(op->second, *a);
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
    } else if (type == u"colorScale") {
        if (p.colors.size() == 2 && !p.colors[0].isEmpty() && !p.colors[1].isEmpty())
            t = ConditionalRuleType::colorScale2(p.colors[0], p.colors[1]);
        else if (p.colors.size() == 3 && !p.colors.contains(QString()))
            t = ConditionalRuleType::colorScale3(p.colors[0], p.colors[1], p.colors[2]);
        else
            return;
    } else if (type == u"dataBar") {
        if (p.colors.isEmpty() || p.colors[0].isEmpty())
            return;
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
        return;
    }
    const auto& r = *m_range;
    p.rule.startCol = r[0];
    p.rule.startRow = r[1];
    p.rule.endCol = r[2];
    p.rule.endRow = r[3];
    p.order = m_done.size();
    m_done.append(p);
}

QList<ConditionalFormatRule> XlsxConditionalFormatReader::rules(const QList<ConditionalFormat>& dxfs) const {
    QList<Pending> sorted = m_done;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Pending& a, const Pending& b) { return a.priority < b.priority; });
    QList<ConditionalFormatRule> out;
    out.reserve(sorted.size());
    for (Pending& p : sorted) {
        const Kind k = p.rule.ruleType.kind;
        const bool formatted = k != Kind::ColorScale2 && k != Kind::ColorScale3 && k != Kind::DataBar;
        if (formatted && p.dxfId >= 0 && p.dxfId < dxfs.size())
            p.rule.format = dxfs[qsizetype(p.dxfId)];
        out.append(p.rule);
    }
    return out;
}
