/*
 * Turns the text fields of a validation dialog into a stored rule and back, and says in words why
 * a set of fields makes no rule. Each bound is read twice, once as a number and once as a formula,
 * and the same readers serve both the check and the building of the rule. Building drops a bound
 * it can't read without reporting it, so problem() has to come back empty before make() is called.
 * The type and style tags are compared as literal strings, and fieldsOf() has to write exactly the
 * ones make() tests for. No state is kept between calls.
 */
#include "tools/ValidationRuleInput.h"

#include "formatkit/NumberText.h"
#include "formula/ParsedFormula.h"
#include "model/TextUnits.h"

#include <cmath>

namespace ValidationRuleInput {

namespace {

// An empty message is stored as no message; fieldsOf() turns the missing one back into an empty
// text.
std::optional<QString> nonEmpty(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

QStringList listItems(const QString& text) {
    // Blanks before the "=" don't hide a formula: "  =A1:A3" gives the single item "=A1:A3", with
    // its "=" kept for problem() to recognise.
    const QStringView written = TextUnits::trimBlanks(text);
    if (written.startsWith(u'='))
        return {written.toString()};
    QStringList items;
    for (QStringView piece : QStringView(text).split(u',', Qt::SkipEmptyParts))
        items.append(TextUnits::trimBlanks(piece).toString());
    return items;
}

std::optional<double> numberBound(const QString& text, bool whole) {
    // The limit is tested as a negated "less than", so a NaN would be refused as well.
    const std::optional<double> value = NumberText::parse(QStringView(text));
    // 2^63 is the first double past the signed 64-bit range.
    if (value && whole && !(std::fabs(*value) < 9223372036854775808.0))
        return std::nullopt;
    return value;
}

// Reading as an integer first is what refuses "2.5". The result becomes a double like the other
// bounds, so past 2^53 it may be rounded.
std::optional<double> lengthBound(const QString& text) {
    const std::optional<qint64> value = NumberText::parseInteger(QStringView(text));
    if (!value)
        return std::nullopt;
    return double(*value);
}

std::optional<QString> formulaBound(const QString& text) {
    // The number test runs while the "=" is still there, so "5" is a number and gives none, but
    // "=5" gives the formula "5". A lone "=" gives an empty formula rather than none, which
    // parseProblem() then reports.
    const QStringView written = TextUnits::trimBlanks(text);
    if (written.isEmpty() || NumberText::parse(written))
        return std::nullopt;
    const QStringView formula = written.startsWith(u'=') ? TextUnits::trimBlanks(written.mid(1)) : written;
    return formula.toString();
}

namespace {

// Why a formula typed in a field does not parse; empty when it does.
QString parseProblem(const QString& formula) {
    if (formula.isEmpty())
        return QStringLiteral("nothing follows “=”");
    const ParsedFormulaPtr form = ParsedFormula::parse(formula, 0, 0);
    return form->ok() ? QString() : form->error().description();
}

} // namespace

QString problem(const Fields& fields) {
    if (fields.type == u"list") {
        const QStringList items = listItems(fields.listValues);
        // A source starting with "=" comes back from listItems() as one item; plain items need no
        // check.
        if (items.size() == 1 && items.front().startsWith(u'='))
            if (const QString why = parseProblem(items.front().mid(1)); !why.isEmpty())
                return QStringLiteral("The list's source “%1” is no formula: %2.").arg(items.front(), why);
        return {};
    }
    const bool numbers = fields.type == u"wholeNumber" || fields.type == u"decimal";
    if (!numbers && fields.type != u"textLength")
        return {};
    const QString kind = numbers ? QStringLiteral("a number") : QStringLiteral("a whole number");
    const auto boundProblem = [&](const QString& text, const QString& which) -> QString {
        // The formula reading goes first: whatever is not a number lands here, so a mistyped "12x"
        // is judged as a formula. Both texts go into one arg() call, so a "%1" typed by the user
        // is not replaced in turn.
        if (const std::optional<QString> formula = formulaBound(text)) {
            if (const QString why = parseProblem(*formula); !why.isEmpty())
                return QStringLiteral("The %1 “%2” is neither a number nor a formula: %3.").arg(which, text, why);
            return {};
        }
        // Only an empty text or a number gets this far. For a text length, "2.5" is a number but
        // no integer, and the answer is "The minimum is not a whole number."
        const bool reads = text.isEmpty() || (numbers ? numberBound(text, fields.type == u"wholeNumber")
                                                      : lengthBound(text))
                                                 .has_value();
        return reads ? QString() : QStringLiteral("The %1 is not %2.").arg(which, kind);
    };
    if (QString why = boundProblem(fields.min, QStringLiteral("minimum")); !why.isEmpty())
        return why;
    return boundProblem(fields.max, QStringLiteral("maximum"));
}

Fields fieldsOf(const DataValidationRule& rule) {
    Fields fields;
    const ValidationType& kind = rule.validationType;
    // A formula wins over a number. Its "=" is put back so that a stored formula "5" shows as "=5"
    // and is read as a formula again, not as the number 5.
    const auto bound = [](const std::optional<double>& v, const QString& formula) {
        return !formula.isEmpty() ? u'=' + formula : v ? NumberText::format(*v) : QString();
    };
    switch (kind.kind) {
    case ValidationType::Kind::WholeNumber:
        fields.type = QStringLiteral("wholeNumber");
        break;
    case ValidationType::Kind::Decimal:
        fields.type = QStringLiteral("decimal");
        break;
    case ValidationType::Kind::TextLength:
        fields.type = QStringLiteral("textLength");
        break;
    case ValidationType::Kind::Date:
        fields.type = QStringLiteral("date");
        break;
    case ValidationType::Kind::Any:
        fields.type = QStringLiteral("any");
        break;
    default:
        fields.type = QStringLiteral("list");
        // The blank after each comma is only for display, since listItems() trims it off again.
        fields.listValues = kind.listValues.join(QStringLiteral(", "));
        break;
    }
    fields.min = bound(kind.min, kind.minFormula);
    fields.max = bound(kind.max, kind.maxFormula);
    fields.inputMessage = rule.inputMessage.value_or(QString());
    fields.errorMessage = rule.errorMessage.value_or(QString());
    fields.errorStyle = rule.errorStyle == ValidationErrorStyle::Warning       ? QStringLiteral("Warning")
                        : rule.errorStyle == ValidationErrorStyle::Information ? QStringLiteral("Information")
                                                                                : QStringLiteral("Stop");
    return fields;
}

DataValidationRule make(const Fields& fields, const QRect& cells) {
    DataValidationRule rule;
    ValidationType& kind = rule.validationType;
    if (fields.type == u"wholeNumber" || fields.type == u"decimal") {
        const bool whole = fields.type == u"wholeNumber";
        kind.kind = whole ? ValidationType::Kind::WholeNumber : ValidationType::Kind::Decimal;
        // A text fills at most one of the pair: "10" sets min and leaves minFormula empty, "=$D$1"
        // sets only minFormula, to "$D$1".
        kind.min = numberBound(fields.min, whole);
        kind.max = numberBound(fields.max, whole);
        kind.minFormula = formulaBound(fields.min).value_or(QString());
        kind.maxFormula = formulaBound(fields.max).value_or(QString());
    } else if (fields.type == u"textLength") {
        kind.kind = ValidationType::Kind::TextLength;
        kind.min = lengthBound(fields.min);
        kind.max = lengthBound(fields.max);
        kind.minFormula = formulaBound(fields.min).value_or(QString());
        kind.maxFormula = formulaBound(fields.max).value_or(QString());
    } else if (fields.type == u"date") {
        kind.kind = ValidationType::Kind::Date;
    } else if (fields.type == u"any") {
        kind.kind = ValidationType::Kind::Any;
    } else {
        kind.kind = ValidationType::Kind::List;
        // An unknown tag also ends up as a list rule, but without items.
        if (fields.type == u"list")
            kind.listValues = listItems(fields.listValues);
    }
    // QRect's right() and bottom() are the last column and row inside it, so the ends are
    // inclusive: left 1 and width 3 give endCol 3. Nothing here reorders the corners.
    rule.startCol = cells.left();
    rule.startRow = cells.top();
    rule.endCol = cells.right();
    rule.endRow = cells.bottom();
    rule.inputMessage = nonEmpty(fields.inputMessage);
    rule.errorMessage = nonEmpty(fields.errorMessage);
    // Any tag other than these two means Stop, the strictest style.
    rule.errorStyle = fields.errorStyle == u"Warning"       ? ValidationErrorStyle::Warning
                      : fields.errorStyle == u"Information" ? ValidationErrorStyle::Information
                                                            : ValidationErrorStyle::Stop;
    rule.showDropdown = true;
    return rule;
}

} // namespace ValidationRuleInput
