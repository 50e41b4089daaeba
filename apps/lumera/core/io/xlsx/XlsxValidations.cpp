/*
 * Turns a sheet's validation rules into the worksheet's dataValidations element. The rules are
 * first rendered one by one into a scratch text, because the count attribute stands before them
 * and must cover only those really written. For each rule, its kind first settles the type, the
 * operator and up to two formulas, and the markup follows from these. Formulas held by the rule
 * are converted with the sheet names on the way out, while plain numbers are formatted directly.
 */
#include "io/xlsx/XlsxValidations.h"

#include "formatkit/NumberText.h"
#include "formula/ValidationFormulas.h"
#include "formula/functions/SerialDate.h"
#include "io/xlsx/XlsxFormulaText.h"
#include "io/xlsx/XlsxRange.h"
#include "io/xlsx/XlsxXml.h"
#include "io/xlsx/XlsxXmlText.h"

#include <cmath>

namespace XlsxValidations {

namespace {

// Returns whether an element was written. The one false return comes before the first write, so a
// refused rule leaves x as it was.
bool appendValidation(XlsxXmlText& x, const DataValidationRule& v, const XlsxSheetNames& names) {
    const ValidationType& t = v.validationType;
    QString formula1, formula2;
    const char* type = nullptr;
    // Stays null for lists, custom formulas and rules of any value, which then carry no operator
    // attribute.
    const char* op = nullptr;
    // A bound's formula as the file holds it: its own formula, else its number.
    struct Bound {
        std::optional<double> number;
        QString formula;
        // An infinite or NaN number counts as no bound. text() reads the number unchecked when
        // there is no formula, so call it only on a bound that tests true here.
        explicit operator bool() const { return !formula.isEmpty() || (number && std::isfinite(*number)); }
        QString text(const XlsxSheetNames& names) const {
            return formula.isEmpty() ? NumberText::format(*number) : XlsxFormulaText::toFile(formula, names);
        }
    };
    // The operator and formulas of bounds as the rule compares with them.
    const auto bounds = [&](const Bound& min, const Bound& max, double noLower) {
        const bool lo = bool(min), hi = bool(max);
        if (!lo && !hi) {
            op = "greaterThanOrEqual";
            formula1 = NumberText::format(noLower);
            return;
        }
        using Comparison = ValidationType::Comparison;
        if (lo && hi) {
            const QString low = min.text(names), high = max.text(names);
            // The bounds are compared as file texts: 5 and 5 collapse to "equal" (or "notEqual"
            // for Outside) with formula1 alone, while 1 and 10 need both formulas.
            const bool one = low == high;
            op = t.comparison == Comparison::Outside ? (one ? "notEqual" : "notBetween") : one ? "equal" : "between";
            formula1 = low;
            if (!one)
                formula2 = high;
            return;
        }
        // One bound: at least or at most it, more or less than it, or (outside
        // it) less than a lower bound or more than an upper one.
        switch (t.comparison) {
        case Comparison::Within:
            op = lo ? "greaterThanOrEqual" : "lessThanOrEqual";
            break;
        case Comparison::StrictlyWithin:
            op = lo ? "greaterThan" : "lessThan";
            break;
        case Comparison::Outside:
            op = lo ? "lessThan" : "greaterThan";
            break;
        }
        // Just one bound is set here, so lo alone picks the side: a lone maximum of 10 under
        // StrictlyWithin gives "lessThan" with formula1 10.
        formula1 = (lo ? min : max).text(names);
    };
    auto numbers = [&](const char* kind, double noLower) {
        type = kind;
        bounds(Bound{t.min, t.minFormula}, Bound{t.max, t.maxFormula}, noLower);
    };
    switch (t.kind) {
    case ValidationType::Kind::List:
        type = "list";
        if (const std::optional<QString> source = ValidationFormulas::listSource(t)) {
            formula1 = XlsxFormulaText::toFile(*source, names);
        } else {
            // The values become one quoted string literal, so Yes and No are written as "Yes,No",
            // and a quote inside a value is doubled to keep it from ending the literal.
            QString joined = t.listValues.join(u',');
            joined.replace(u'"', QStringLiteral("\"\""));
            formula1 = u'"' + joined + u'"';
        }
        break;
    case ValidationType::Kind::Any:
        type = "none";
        break;
    case ValidationType::Kind::Custom:
        // A blank formula leaves type null, which drops the whole rule.
        if (!t.formula.trimmed().isEmpty()) {
            type = "custom";
            formula1 = XlsxFormulaText::toFile(t.formula, names);
        }
        break;
    case ValidationType::Kind::WholeNumber:
        numbers("whole", XlsxXml::kNoLowerNumber);
        break;
    case ValidationType::Kind::Decimal:
        numbers("decimal", XlsxXml::kNoLowerNumber);
        break;
    case ValidationType::Kind::TextLength:
        numbers("textLength", XlsxXml::kNoLowerLength);
        break;
    case ValidationType::Kind::Time:
        numbers("time", XlsxXml::kNoLowerDate);
        break;
    case ValidationType::Kind::Date: {
        // The file holds day serials; the model's number bounds are ISO dates.
        const auto serial = [](const std::optional<QString>& iso) -> std::optional<double> {
            if (!iso)
                return std::nullopt;
            // A date that does not parse counts as no bound; if neither side has one, the rule
            // falls back to kNoLowerDate.
            const auto day = SerialDate::parseDate(*iso);
            return day ? std::optional<double>(double(*day)) : std::nullopt;
        };
        type = "date";
        bounds(Bound{serial(t.after), t.minFormula}, Bound{serial(t.before), t.maxFormula}, XlsxXml::kNoLowerDate);
        break;
    }
    }
    if (!type)
        return false;
    x.raw("<dataValidation").attr("type", type);
    if (v.errorStyle == ValidationErrorStyle::Warning)
        x.attr("errorStyle", "warning");
    else if (v.errorStyle == ValidationErrorStyle::Information)
        x.attr("errorStyle", "information");
    if (op)
        x.attr("operator", op);
    if (v.allowBlank)
        x.attr("allowBlank", "1");
    // The file's flag hides the in-cell list when set.
    if (t.kind == ValidationType::Kind::List && !v.showDropdown)
        x.attr("showDropDown", "1");
    x.attr("showInputMessage", "1").attr("showErrorMessage", "1");
    if (v.errorTitle)
        x.attr("errorTitle", *v.errorTitle);
    if (v.errorMessage)
        x.attr("error", *v.errorMessage);
    if (v.inputTitle)
        x.attr("promptTitle", *v.inputTitle);
    if (v.inputMessage)
        x.attr("prompt", *v.inputMessage);
    x.attr("sqref", XlsxRange::list(ruleRanges(v))).raw(">");
    if (t.kind != ValidationType::Kind::Any)
        x.raw("<formula1>").text(formula1).raw("</formula1>");
    // Filled only when two bounds with different texts were set.
    if (!formula2.isEmpty())
        x.raw("<formula2>").text(formula2).raw("</formula2>");
    x.raw("</dataValidation>");
    return true;
}

} // namespace

void append(XlsxXmlText& x, const Sheet& sheet, const XlsxSheetNames& names) {
    XlsxXmlText list;
    int count = 0;
    for (const DataValidationRule& v : sheet.dataValidations)
        count += appendValidation(list, v, names) ? 1 : 0;
    if (count == 0)
        return;
    // The scratch text is finished markup, so it goes in raw.
    x.raw("<dataValidations").attr("count", count).raw(">").raw(list.bytes()).raw("</dataValidations>");
}

} // namespace XlsxValidations
