#include "io/xlsx/XlsxValidationReader.h"

#include "formatkit/NumberText.h"
#include "formula/FormulaTokenizer.h"
#include "formula/ValidationFormulas.h"
#include "formula/functions/SerialDate.h"
#include "io/xlsx/XlsxFormulaText.h"
#include "io/xlsx/XlsxRange.h"
#include "io/xlsx/XlsxXml.h"

#include <cmath>

namespace {

QString trimmedOf(QString text, QStringView characters) {
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && characters.contains(text[from]))
        ++from;
    while (to > from && characters.contains(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

// Whether a formula holds a comma outside every call's parentheses: then
// it is no formula but items written without quotes ("Yes,No").
bool hasTopLevelComma(const QString& formula) {
    int depth = 0;
    for (const Token& t : FormulaTokenizer(formula).tokenize()) {
        if (t.kind == Token::Kind::LParen)
            ++depth;
        else if (t.kind == Token::Kind::RParen)
            --depth;
        else if (t.kind == Token::Kind::Comma && depth <= 0)
            return true;
    }
    return false;
}

} // namespace

void XlsxValidationReader::start(const XmlEventReader::Attributes& a) {
    m_validation = {};
    m_validation.sqref =
        a.value("sqref").has_value() ? std::optional(XlsxXml::attributeText(a, "sqref")) : std::nullopt;
    m_validation.type =
        a.value("type").has_value() ? std::optional(XlsxXml::attributeText(a, "type")) : std::nullopt;
    m_validation.promptTitle = XlsxXml::attributeText(a, "promptTitle");
    m_validation.prompt = XlsxXml::attributeText(a, "prompt");
    m_validation.errorTitle = XlsxXml::attributeText(a, "errorTitle");
    m_validation.error = XlsxXml::attributeText(a, "error");
    m_validation.op = XlsxXml::attributeText(a, "operator");
    m_validation.errorStyle = XlsxXml::attributeText(a, "errorStyle");
    const std::string_view dropDown = a.valueOr("showDropDown", "0");
    m_validation.hideDropDown = dropDown == "1" || dropDown == "true";
    m_validation.allowBlank = XlsxXml::isTrue(a.valueOr("allowBlank", "0"));
}

void XlsxValidationReader::startFormula(bool second) {
    m_validation.inSecond = second;
    m_validation.hasList = true;
}

void XlsxValidationReader::text(std::string_view t) {
    (m_validation.inSecond ? m_validation.second : m_validation.list).append(t);
}

void XlsxValidationReader::end() {
    const auto& v = m_validation;
    if (!v.sqref)
        return;
    // Every range the list gives; the first is the one whose top-left cell
    // the rule's relative formulas are written from.
    const QList<RuleRange> areas = XlsxRange::areas(*v.sqref);
    if (areas.isEmpty())
        return;
    DataValidationRule rule;
    ValidationType& t = rule.validationType;
    // No type is "none": any value, with whatever messages it shows.
    const QString type = v.type.value_or(QStringLiteral("none"));
    const QString first = XlsxXml::text(v.list);
    const QString second = XlsxXml::text(v.second);
    // Bounds by the operator: "between" (the default) and "notBetween" take
    // both, "equal" and "notEqual" one value as both, the others the one side
    // they name; "not" operators hold outside their bounds, "lessThan" and
    // "greaterThan" strictly within.
    const bool outside = v.op == u"notBetween" || v.op == u"notEqual";
    t.comparison = outside ? ValidationType::Comparison::Outside
                   : v.op == u"lessThan" || v.op == u"greaterThan" ? ValidationType::Comparison::StrictlyWithin
                                                                   : ValidationType::Comparison::Within;
    // A bound is a number, or else a formula: a cell, a name or an expression.
    struct Bound {
        std::optional<double> number;
        QString formula;
        explicit operator bool() const { return number || !formula.isEmpty(); }
    };
    const auto boundOf = [](const QString& text) {
        Bound b;
        const QString written = text.trimmed();
        if (written.isEmpty())
            return b;
        b.number = NumberText::parse(written);
        if (!b.number)
            b.formula = XlsxFormulaText::fromFile(written.startsWith(u'=') ? written.mid(1) : written);
        return b;
    };
    const auto bounds = [&] {
        const bool upperOnly = v.op == u"lessThan" || v.op == u"lessThanOrEqual";
        const bool lowerOnly = v.op == u"greaterThan" || v.op == u"greaterThanOrEqual";
        const bool equal = v.op == u"equal" || v.op == u"notEqual";
        std::pair<Bound, Bound> out;
        if (!upperOnly)
            out.first = boundOf(first);
        if (upperOnly || equal)
            out.second = boundOf(first);
        else if (!lowerOnly)
            out.second = boundOf(second);
        // A value outside bounds of which one does not read is no rule to enforce.
        if (outside && (!out.first || !out.second))
            out = {};
        return out;
    };
    // A rule written without bounds: a lower bound alone that every entry meets.
    const auto unbounded = [&](std::pair<Bound, Bound>& b, double noLower) {
        if (v.op == u"greaterThanOrEqual" && b.first.number && !b.second && *b.first.number <= noLower)
            b.first = {};
    };
    const auto numbers = [&](std::pair<Bound, Bound> b, double noLower) {
        unbounded(b, noLower);
        t.min = b.first.number;
        t.minFormula = b.first.formula;
        t.max = b.second.number;
        t.maxFormula = b.second.formula;
    };
    if (type == u"none") {
        t.kind = ValidationType::Kind::Any;
    } else if (type == u"list" && v.hasList) {
        t.kind = ValidationType::Kind::List;
        // Text out of quotes is a formula, kept whole: a range, a name
        // ("Choices") or an expression ("INDIRECT($A2)") is the list's
        // source, not items of its text. Items out of quotes with commas
        // between them, which no formula holds, are items as in quotes.
        const QString formula = trimmedOf(first, u" \t");
        if (!formula.startsWith(u'"') && !formula.isEmpty() && !NumberText::parse(formula) &&
            !hasTopLevelComma(formula)) {
            t.listValues = QStringList{XlsxFormulaText::fromFile(formula)};
            if (!ValidationFormulas::listSource(t))
                t.listValues.front().prepend(u'=');
        } else {
            const QString source = trimmedOf(first, u"\"");
            for (const QString& piece : source.split(u',', Qt::SkipEmptyParts))
                t.listValues.append(trimmedOf(piece, u" \t"));
        }
    } else if (type == u"whole" || type == u"decimal" || type == u"textLength" || type == u"time") {
        t.kind = type == u"whole"       ? ValidationType::Kind::WholeNumber
                 : type == u"decimal"   ? ValidationType::Kind::Decimal
                 : type == u"time"      ? ValidationType::Kind::Time
                                        : ValidationType::Kind::TextLength;
        numbers(bounds(), t.kind == ValidationType::Kind::TextLength ? XlsxXml::kNoLowerLength
                          : t.kind == ValidationType::Kind::Time     ? XlsxXml::kNoLowerDate
                                                                     : XlsxXml::kNoLowerNumber);
    } else if (type == u"date") {
        t.kind = ValidationType::Kind::Date;
        numbers(bounds(), XlsxXml::kNoLowerDate);
        // The file holds day serials; the model keeps a number bound as its ISO date.
        t.after = t.min ? SerialDate::isoDate(*t.min) : std::nullopt;
        t.before = t.max ? SerialDate::isoDate(*t.max) : std::nullopt;
        t.min = t.max = std::nullopt;
    } else {
        t.kind = ValidationType::Kind::Custom;
        t.formula = first.startsWith(u'=') ? first.mid(1) : first;
    }
    if (t.kind != ValidationType::Kind::WholeNumber && t.kind != ValidationType::Kind::Decimal &&
        t.kind != ValidationType::Kind::TextLength && t.kind != ValidationType::Kind::Date &&
        t.kind != ValidationType::Kind::Time)
        t.comparison = ValidationType::Comparison::Within;
    setRuleRanges(rule, areas);
    if (!v.promptTitle.isEmpty())
        rule.inputTitle = v.promptTitle;
    if (!v.prompt.isEmpty())
        rule.inputMessage = v.prompt;
    if (!v.errorTitle.isEmpty())
        rule.errorTitle = v.errorTitle;
    if (!v.error.isEmpty())
        rule.errorMessage = v.error;
    rule.errorStyle = v.errorStyle == u"warning"       ? ValidationErrorStyle::Warning
                      : v.errorStyle == u"information" ? ValidationErrorStyle::Information
                                                       : ValidationErrorStyle::Stop;
    // The file's flag hides the in-cell list when set.
    rule.showDropdown = t.kind == ValidationType::Kind::List && !v.hideDropDown;
    rule.allowBlank = v.allowBlank;
    rules.append(rule);
}
