/*
 * Judges typed or pasted entries against the data validation rules of their cells and words the
 * message for a refused one. The path runs through check(): it finds the rule for each entry,
 * turns the rule into a PreparedRule (bounds computed from formulas, or list choices read), tests
 * the text against it and collects the violations. Prepared figures are shared between entries
 * unless a rule's formulas read cells relative to the entry. allows() and describe() read only
 * plain bounds, so a rule with formula bounds has to go through resolved() or check() first.
 */
#include "editor/EntryValidation.h"

#include "editor/TypedText.h"
#include "editor/ValidationChoices.h"
#include "formula/FormulaAdjuster.h"
#include "formula/FormulaArray.h"
#include "formula/ValidationFormulas.h"
#include "formatkit/NumberText.h"
#include "formula/functions/SerialDate.h"
#include "model/DecimalRounding.h"
#include "model/LumeraDocument.h"
#include "model/TextUnits.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("EntryValidation", text);
}

// The number a typed entry is stored as, if it is one.
std::optional<double> typedNumber(const QString& typed, const QLocale& locale) {
    // The typed text is first turned into its stored form, since the parser gets no locale and
    // could not know the user's separators.
    return NumberText::parse(TypedText::storedValue(typed, locale));
}

using Comparison = ValidationType::Comparison;

// Bounds compare at the 15 digits `=` compares: a bound computed as
// 17:00 minus 8 hours (0.37500000000000006) holds 9:00 (0.375).
bool withinBounds(double value, const std::optional<double>& min, const std::optional<double>& max,
                  Comparison comparison) {
    // A missing bound is neither below nor above, so an open side can't fail the inclusive test at
    // the end.
    const auto below = [&](const std::optional<double>& bound) {
        return bound && DecimalRounding::compare(value, *bound) < 0;
    };
    const auto above = [&](const std::optional<double>& bound) {
        return bound && DecimalRounding::compare(value, *bound) > 0;
    };
    // With bounds 1 and 10, the value 1 passes Within but fails StrictlyWithin and Outside; 0
    // passes only Outside.
    switch (comparison) {
    case Comparison::Within:
        break;
    case Comparison::StrictlyWithin:
        // The missing bounds are tested apart here: above() and below() are false without a bound,
        // which would refuse every value on an open side.
        return (!min || above(min)) && (!max || below(max));
    case Comparison::Outside:
        // Equal bounds make this "not equal": with 3 and 3 only 3 fails. Without bounds both tests
        // would be false and refuse everything, so that case goes on to the inclusive test, which
        // then allows any value.
        if (min || max)
            return below(min) || above(max);
        break;
    }
    return !below(min) && !above(max);
}

// A date bound as files keep it: a date text or a serial number.
std::optional<double> dateBound(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    // A date text is tried before a plain number. A text that reads as neither gives no bound, and
    // the comparison treats that side as open.
    if (const std::optional<qint64> day = SerialDate::parseDate(*text))
        return double(*day);
    return NumberText::parse(*text);
}

// A time entry: a number (a fraction of a day) or a time text ("18:00").
std::optional<double> typedTime(const QString& typed, const QLocale& locale) {
    // Both forms end as a fraction of a day, so 0.75 and "18:00" meet the same bounds.
    if (const std::optional<double> n = typedNumber(typed, locale))
        return n;
    return SerialDate::parseTime(typed);
}

QString numberText(double value) {
    return NumberText::format(value);
}

// A time bound as "18:00" ("18:00:30" with seconds), a whole day and more as a number.
QString timeText(double value) {
    // A clock text can show only a time within one day, so 1.5 stays "1.5" and negative values
    // stay numbers too.
    if (value < 0 || value >= 1)
        return numberText(value);
    const SerialDate::TimeOfDay t = SerialDate::timeOfDay(value);
    // Minutes are padded to two digits but hours are not: 0.375 gives "9:00".
    QString text = QStringLiteral("%1:%2").arg(t.hour).arg(t.minute, 2, 10, QLatin1Char('0'));
    if (t.second != 0)
        text += QStringLiteral(":%1").arg(t.second, 2, 10, QLatin1Char('0'));
    return text;
}

// "from 1 to 100", "of at least 1", "of at most 100" (and "greater than 1",
// "other than 3", "not from 1 to 100" as the rule compares); empty without bounds.
QString boundsText(const std::optional<double>& min, const std::optional<double>& max,
                   Comparison comparison = Comparison::Within, QString (*text)(double) = numberText) {
    // Outside names the range that is refused. Equal bounds collapse to one value, so 3 and 3 read
    // "other than 3" instead of "not from 3 to 3".
    if (comparison == Comparison::Outside && min && max)
        return *min == *max ? tr("other than %1").arg(text(*min))
                            : tr("not from %1 to %2").arg(text(*min), text(*max));
    // With one bound, Outside allows what lies beyond it: a minimum of 5 alone reads "less than
    // 5", a maximum of 5 alone "greater than 5". This mirrors withinBounds() and has to change
    // with it.
    if (comparison == Comparison::Outside && (min || max))
        return min ? tr("less than %1").arg(text(*min)) : tr("greater than %1").arg(text(*max));
    if (comparison == Comparison::StrictlyWithin && (min || max)) {
        if (min && max)
            return tr("greater than %1 and less than %2").arg(text(*min), text(*max));
        return min ? tr("greater than %1").arg(text(*min)) : tr("less than %1").arg(text(*max));
    }
    if (min && max)
        return tr("from %1 to %2").arg(text(*min), text(*max));
    if (min)
        return tr("of at least %1").arg(text(*min));
    if (max)
        return tr("of at most %1").arg(text(*max));
    return {};
}

// What a bound formula gives as the number a rule of `kind` compares with:
// a blank is 0, a logical value 1 or 0, a text the number (for a date or a
// time also the date or time) it reads as; none for an error or another text.
std::optional<double> boundNumber(const FormulaValue& given, ValidationType::Kind kind) {
    FormulaValue value = given;
    // An array counts by its top left value. Its size is checked first, as an array without rows
    // or columns has no such value.
    if (value.isArray() && !value.arrayValue().isEmpty() && value.arrayValue().columnCount() > 0)
        value = value.arrayValue().at(0, 0);
    // Infinity and NaN count as no number, because no entry could be compared with them sensibly.
    if (value.isNumber())
        return std::isfinite(value.numberValue()) ? std::optional(value.numberValue()) : std::nullopt;
    if (value.isEmpty())
        return 0.0;
    if (value.isBool())
        return value.boolValue() ? 1.0 : 0.0;
    // Errors and other kinds of value leave here, before the value is read as text.
    if (!value.isText())
        return std::nullopt;
    const QString& text = value.textValue();
    if (const std::optional<double> n = NumberText::parse(text))
        return n;
    // Only a date rule reads date texts: "2025-03-04" bounds a date but gives no number for a
    // whole number rule.
    if (kind == ValidationType::Kind::Date)
        if (const std::optional<qint64> day = SerialDate::parseDate(text))
            return double(*day);
    if (kind == ValidationType::Kind::Time)
        return SerialDate::parseTime(text);
    return std::nullopt;
}

// Sort rank for check(), lowest first. A value outside the three styles ranks with Stop, the
// strictest.
int severity(ValidationErrorStyle style) {
    switch (style) {
    case ValidationErrorStyle::Stop:
        return 0;
    case ValidationErrorStyle::Warning:
        return 1;
    case ValidationErrorStyle::Information:
        return 2;
    }
    return 0;
}

// A list's choices as a lookup: each in its canonical form with case folded,
// as canonicalEqualsIgnoreCase compares them.
QString choiceKey(const QString& text) {
    // An accented letter typed as one character or as a letter plus a combining mark gives the
    // same key. Choices and entries both have to pass through here, or equal texts would miss each
    // other.
    return text.normalized(QString::NormalizationForm_C).toCaseFolded();
}

// Choices that differ only in case or composition share one key; the list shown to the user is
// kept separately.
QSet<QString> choiceKeys(const QStringList& choices) {
    QSet<QString> keys;
    keys.reserve(choices.size());
    for (const QString& choice : choices)
        keys.insert(choiceKey(choice));
    return keys;
}

// One rule's figures, worked out once per check however many entries it
// covers (once per cell where they read cells relative to it).
struct PreparedRule {
    ValidationType type; // its bounds computed
    // In the source's order and spelling, for describe(); the test itself uses `keys`.
    QStringList choices;
    QSet<QString> keys;
    QString problem; // why a list's source offers nothing, or a bound gives no number
};

bool allowsPrepared(const QString& typed, const PreparedRule& rule, const QLocale& locale) {
    // This comes before the problem is looked at, so a cell can still be cleared or given a
    // formula when its rule's bound could not be computed.
    if (typed.isEmpty() || typed.startsWith(u'='))
        return true;
    // A problem refuses the entry outright. A bound that failed is left empty, and allows() alone
    // would take it for an open side.
    if (rule.type.kind != ValidationType::Kind::List)
        return rule.problem.isEmpty() && EntryValidation::allows(rule.type, typed, {}, locale);
    // Without any keys, no entry matches.
    return rule.keys.contains(choiceKey(typed));
}

} // namespace

bool EntryValidation::allows(const ValidationType& type, const QString& typed, const QStringList& choices,
                             const QLocale& locale) {
    // Repeated from allowsPrepared(), as callers can also come here directly.
    if (typed.isEmpty() || typed.startsWith(u'='))
        return true;
    switch (type.kind) {
    case ValidationType::Kind::WholeNumber: {
        const std::optional<double> n = typedNumber(typed, locale);
        // "5" passes and "5.5" fails, since cutting off the fraction must leave the number
        // unchanged.
        return n && std::trunc(*n) == *n && withinBounds(*n, type.min, type.max, type.comparison);
    }
    case ValidationType::Kind::Decimal: {
        const std::optional<double> n = typedNumber(typed, locale);
        return n && withinBounds(*n, type.min, type.max, type.comparison);
    }
    case ValidationType::Kind::TextLength:
        // The text is measured as typed and not read as a number, so "007" has length 3.
        return withinBounds(double(TextUnits::graphemeCount(typed)), type.min, type.max, type.comparison);
    case ValidationType::Kind::List:
        // allowsPrepared() hands every other kind back to allows() and settles lists itself, so
        // the two don't call each other endlessly. The key set is built for this one entry;
        // check() keeps it for many.
        return allowsPrepared(typed, PreparedRule{type, choices, choiceKeys(choices), {}}, locale);
    case ValidationType::Kind::Time: {
        const std::optional<double> time = typedTime(typed, locale);
        return time && withinBounds(*time, type.min, type.max, type.comparison);
    }
    case ValidationType::Kind::Date: {
        std::optional<double> day = typedNumber(typed, locale);
        if (!day) {
            if (const std::optional<qint64> parsed = SerialDate::parseDate(typed))
                day = double(*parsed);
        }
        // The time of day is dropped before comparing: 45000.75 counts as 45000, so an inclusive
        // last day holds through its end.
        return day && withinBounds(std::floor(*day), dateBound(type.after), dateBound(type.before), type.comparison);
    }
    case ValidationType::Kind::Custom:
    case ValidationType::Kind::Any:
        return true;
    }
    return true;
}

QString EntryValidation::describe(const ValidationType& type, const QStringList& choices) {
    // Joins the two parts with a space only if there are bounds: "Enter a number." or "Enter a
    // number from 1 to 100."
    const auto sentence = [](const QString& what, const QString& bounds) {
        return (bounds.isEmpty() ? what : what + u' ' + bounds) + u'.';
    };
    switch (type.kind) {
    case ValidationType::Kind::WholeNumber:
        return sentence(tr("Enter a whole number"), boundsText(type.min, type.max, type.comparison));
    case ValidationType::Kind::Decimal:
        return sentence(tr("Enter a number"), boundsText(type.min, type.max, type.comparison));
    case ValidationType::Kind::TextLength:
        return sentence(tr("Enter a text with a length"), boundsText(type.min, type.max, type.comparison));
    case ValidationType::Kind::Time:
        return sentence(tr("Enter a time"), boundsText(type.min, type.max, type.comparison, timeText));
    case ValidationType::Kind::List: {
        if (choices.isEmpty())
            return tr("This cell's list allows no values.");
        // Ten choices show as the first eight followed by an ellipsis.
        constexpr int shown = 8;
        QString items = choices.mid(0, shown).join(QStringLiteral(", "));
        if (choices.size() > shown)
            items += QStringLiteral(", …");
        return tr("Enter one of: %1.").arg(items);
    }
    case ValidationType::Kind::Date: {
        // The parsed values only decide which sentence fits; the message shows the rule's own
        // text. A parsed bound proves that its text is there, so the dereferences below hold.
        const std::optional<double> after = dateBound(type.after);
        const std::optional<double> before = dateBound(type.before);
        // Days are compared as numbers, so "2025-03-04" and "4-Mar-2025" count as one date and
        // give "other than".
        if (type.comparison == Comparison::Outside && after && before)
            return *after == *before ? tr("Enter a date other than %1.").arg(*type.after)
                                     : tr("Enter a date before %1 or after %2.").arg(*type.after, *type.before);
        if (type.comparison == Comparison::Outside && (after || before))
            return after ? tr("Enter a date before %1.").arg(*type.after)
                         : tr("Enter a date after %1.").arg(*type.before);
        if (type.comparison == Comparison::StrictlyWithin && after && !before)
            return tr("Enter a date after %1.").arg(*type.after);
        if (type.comparison == Comparison::StrictlyWithin && before && !after)
            return tr("Enter a date before %1.").arg(*type.before);
        if (after && before)
            return tr("Enter a date from %1 to %2.").arg(*type.after, *type.before);
        if (after)
            return tr("Enter a date on or after %1.").arg(*type.after);
        if (before)
            return tr("Enter a date on or before %1.").arg(*type.before);
        return tr("Enter a date.");
    }
    case ValidationType::Kind::Custom:
    case ValidationType::Kind::Any:
        break;
    }
    return tr("This value does not match the rule for this cell.");
}

namespace {

// The bounds of `rule` computed at `cell` by `reader` (see resolved()).
EntryValidation::Resolved resolvedBy(ValidationFormulas::Reader& reader, const DataValidationRule& rule,
                                     const CellAddress& cell) {
    // Works on a copy, so the document's rule keeps its formulas.
    EntryValidation::Resolved out{rule.validationType, {}};
    ValidationType& type = out.type;
    const bool dates = type.kind == ValidationType::Kind::Date;
    const auto compute = [&](QString& formula, std::optional<double>& number, std::optional<QString>& date) {
        // A bound without a formula keeps its stored number or date.
        if (formula.isEmpty())
            return;
        // The formula is written for the rule's top left cell and computed for `cell`. Taking the
        // smaller row and column finds that corner whichever way round the range is stored.
        const ValidationFormulas::Value v = reader.valueAt(formula, std::min(rule.startRow, rule.endRow),
                                                           std::min(rule.startCol, rule.endCol), cell.row, cell.col);
        // From here on the type holds only computed bounds, which is why the message below quotes
        // `v.written`.
        formula.clear();
        const std::optional<double> n = v.problem.isEmpty() ? boundNumber(v.value, type.kind) : std::nullopt;
        // The first failing bound supplies the problem; a second one does not replace it. The
        // reader's own reason comes first, then the error's description, then "no number".
        if (!n && out.problem.isEmpty())
            out.problem = tr("The rule's bound “%1” gives %2 here.")
                              .arg(v.written, !v.problem.isEmpty() ? v.problem
                                              : v.value.isError()  ? v.value.description()
                                                                   : tr("no number"));
        // Date bounds are kept as text, so the number goes back to an ISO date that dateBound()
        // can read. A failed bound also overwrites any stored one.
        if (dates)
            date = n ? SerialDate::isoDate(*n) : std::nullopt;
        else
            number = n;
    };
    compute(type.minFormula, type.min, type.after);
    compute(type.maxFormula, type.max, type.before);
    return out;
}

} // namespace

EntryValidation::Resolved EntryValidation::resolved(const LumeraDocument& document, int sheetIndex,
                                                    const DataValidationRule& rule, const CellAddress& cell) {
    // This reader serves a single rule; check() shares one between rules instead.
    ValidationFormulas::Reader reader(document, sheetIndex);
    return resolvedBy(reader, rule, cell);
}

const DataValidationRule* EntryValidation::ruleAt(const LumeraDocument& document, int sheetIndex,
                                                  const CellAddress& cell) {
    if (sheetIndex < 0 || sheetIndex >= document.sheets.size())
        return nullptr;
    // The result points into the document's own list, so it holds only while that list is
    // unchanged.
    for (const DataValidationRule& rule : document.sheets[sheetIndex].dataValidations)
        if (rule.applies(cell.col, cell.row))
            return &rule;
    return nullptr;
}

QList<EntryValidation::Violation> EntryValidation::check(const LumeraDocument& document, int sheetIndex,
                                                         const QList<std::pair<CellAddress, QString>>& texts,
                                                         const QLocale& locale) {
    QList<Violation> violations;
    // A list computed at each cell (a formula source reading cells relative
    // to it) is prepared per cell; any other rule once.
    QHash<std::pair<const DataValidationRule*, CellAddress>, PreparedRule> prepared;
    // One reader for every bound: a range the bounds read (a whole column a
    // bound counts in) is read once for the paste, not once per entry.
    std::optional<ValidationFormulas::Reader> reader;
    // Remembers per rule whether its formulas read relative cells, so they are examined once and
    // not for each entry.
    QHash<const DataValidationRule*, bool> readsRelative;
    for (const auto& [cell, typed] : texts) {
        const DataValidationRule* rule = ruleAt(document, sheetIndex, cell);
        if (!rule)
            continue;
        auto relative = readsRelative.find(rule);
        if (relative == readsRelative.end()) {
            const QStringList formulas = ValidationFormulas::of(*rule);
            // One relative reference in any formula makes the whole rule per cell: a bound of A1
            // may differ for each entry, while $A$1 is shared. A leading equals sign is removed
            // first, so formulas stored with or without it are treated alike.
            relative = readsRelative.insert(rule, std::any_of(formulas.begin(), formulas.end(), [](const QString& f) {
                return FormulaAdjuster(f.startsWith(u'=') ? f.mid(1) : f).hasRelativeParts();
            }));
        }
        const bool perCell = *relative;
        // The address -1, -1 lies on no sheet, so it serves as the shared key for rules that don't
        // depend on the cell.
        const auto key = std::make_pair(rule, perCell ? cell : CellAddress{-1, -1});
        auto it = prepared.find(key);
        if (it == prepared.end()) {
            PreparedRule p;
            if (rule->validationType.kind == ValidationType::Kind::List) {
                p.type = rule->validationType;
                ValidationChoices::Choices read = ValidationChoices::read(document, sheetIndex, *rule, cell);
                p.choices = std::move(read.values);
                p.problem = std::move(read.problem);
                p.keys = choiceKeys(p.choices);
            } else {
                // Created at the first rule that isn't a list, so entries under list rules alone
                // need no reader.
                if (!reader)
                    reader.emplace(document, sheetIndex);
                Resolved r = resolvedBy(*reader, *rule, cell);
                p.type = std::move(r.type);
                p.problem = std::move(r.problem);
            }
            it = prepared.insert(key, std::move(p));
        }
        const QStringList& choices = it->choices;
        if (allowsPrepared(typed, *it, locale))
            continue;
        Violation v;
        v.cell = cell;
        v.style = rule->errorStyle;
        v.title = rule->errorTitle && !rule->errorTitle->isEmpty() ? *rule->errorTitle : tr("Invalid Entry");
        // The rule's own message wins, then the reason a bound or list failed, then a sentence
        // built from the computed bounds. An empty message counts as none.
        v.message = rule->errorMessage && !rule->errorMessage->isEmpty() ? *rule->errorMessage
                    : !it->problem.isEmpty()                                ? it->problem
                                                                            : describe(it->type, choices);
        violations.append(v);
    }
    // The stable sort keeps the given order within a style: a Warning in A1 and Stops in A2 and A3
    // come out as A2, A3, A1.
    std::stable_sort(violations.begin(), violations.end(),
                     [](const Violation& a, const Violation& b) { return severity(a.style) < severity(b.style); });
    return violations;
}
