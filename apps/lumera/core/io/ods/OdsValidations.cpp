/*
 * Translates between the condition text of an OpenDocument validation and the model's
 * ValidationType, and gathers the cells that name each validation into rules. typeOf and
 * conditionOf are counterparts: both go through Bound, so a form added to one generally needs its
 * match in the other. RowIndex answers which rules hold a row while rows are walked downwards.
 * Collector needs a validation defined before cells naming it are covered; it merges the covered
 * runs into rectangles, and takeRules turns those into rules and empties it for further use.
 */
#include "io/ods/OdsValidations.h"

#include "formatkit/NumberText.h"
#include "formula/ValidationFormulas.h"
#include "formula/functions/SerialDate.h"
#include "io/ods/OpenFormula.h"
#include "model/Sheet.h"

#include <algorithm>
#include <cmath>

namespace OdsValidations {

namespace {

// The arguments of a call's text "(a,b)" or "(a;b)", split outside quotes and brackets.
QStringList arguments(QStringView inside) {
    // Quotes stay on the items, so the caller can tell a text from a formula. A doubled quote
    // flips `quoted` twice and so stays inside its text, and separators within a nested call do
    // not split: 1;SUM([.A1];2) gives "1" and "SUM([.A1];2)".
    QStringList out;
    QString current;
    int depth = 0;
    bool quoted = false;
    for (QChar c : inside) {
        if (c == u'"')
            quoted = !quoted;
        if (!quoted && (c == u'(' || c == u'['))
            ++depth;
        else if (!quoted && (c == u')' || c == u']'))
            --depth;
        if (!quoted && depth == 0 && (c == u',' || c == u';')) {
            out.append(current.trimmed());
            current.clear();
        } else {
            current += c;
        }
    }
    // Empty input gives no arguments, but a separator at the end still gives a last, empty one.
    if (!current.trimmed().isEmpty() || !out.isEmpty())
        out.append(current.trimmed());
    return out;
}

// What is inside the outer parentheses after `call` at the start of `text`.
std::optional<QStringView> callArguments(QStringView text, QStringView call) {
    // The result is a view into `text`, valid only as long as that is. For
    // "cell-content-is-between(1,5)" it is "1,5"; blanks before the opening parenthesis are
    // accepted.
    if (!text.startsWith(call) || !text.endsWith(u')'))
        return std::nullopt;
    const QStringView rest = text.mid(call.size()).trimmed();
    if (!rest.startsWith(u'(') || !rest.endsWith(u')'))
        return std::nullopt;
    return rest.mid(1, rest.size() - 2);
}

using Comparison = ValidationType::Comparison;

// A bound: a number, or else a formula in the engine's form (a cell, a name,
// an expression).
struct Bound {
    std::optional<double> number;
    QString formula;
    // Tests whether a number is present, not its value, so a bound of 0 counts as a bound.
    explicit operator bool() const { return number || !formula.isEmpty(); }
};

Bound boundOf(QStringView written) {
    Bound b;
    written = written.trimmed();
    if (written.isEmpty())
        return b;
    // The number is tried first; what does not parse as one is taken for a formula and converted.
    // Blank text gives a Bound that tests false, which callers treat as a missing bound.
    b.number = NumberText::parse(written);
    if (!b.number)
        b.formula = OpenFormula::toEngine(written);
    return b;
}

struct Bounds {
    Bound min, max;
    Comparison comparison = Comparison::Within;
    bool ok = false;
};

// "cell-content()>=1", "cell-content-is-between(1,5)",
// "cell-content-is-not-between(1,[.$D$1])" and the same after `subject`
// (cell-content or cell-content-text-length). "<" and ">" hold strictly
// within their bound, "!=" outside its value.
Bounds boundsOf(QStringView text, QStringView subject) {
    Bounds b;
    for (const bool outside : {false, true}) {
        const QString between = subject.toString() + (outside ? QStringLiteral("-is-not-between")
                                                              : QStringLiteral("-is-between"));
        // Once the call's name matches, the answer is final: anything but two usable bounds
        // returns with `ok` false instead of trying the comparison forms.
        if (const auto inside = callArguments(text, between)) {
            const QStringList args = arguments(*inside);
            if (args.size() == 2 && boundOf(args[0]) && boundOf(args[1])) {
                b.min = boundOf(args[0]);
                b.max = boundOf(args[1]);
                b.comparison = outside ? Comparison::Outside : Comparison::Within;
                b.ok = true;
            }
            return b;
        }
    }
    const QString call = subject.toString() + QStringLiteral("()");
    if (!text.startsWith(call))
        return b;
    QStringView rest = text.mid(call.size()).trimmed();
    // Two-character operators come first, since ">" would otherwise match ">=5" and leave "=5" as
    // the bound.
    static const QStringView ops[] = {u">=", u"<=", u"!=", u"<>", u">", u"<", u"="};
    for (QStringView op : ops) {
        if (!rest.startsWith(op))
            continue;
        const Bound value = boundOf(rest.mid(op.size()));
        if (!value)
            return b;
        const bool notEqual = op == u"!=" || op == u"<>";
        // Equality and inequality set both bounds to the one value and differ in the comparison:
        // "!=5" becomes 5 to 5 Outside, "=5" becomes 5 to 5 Within, while "<5" sets only the upper
        // bound, as StrictlyWithin.
        if (op.startsWith(u'>') || op == u"=" || notEqual)
            b.min = value;
        if (op.startsWith(u'<') || op == u"=" || notEqual)
            b.max = value;
        b.comparison = notEqual                   ? Comparison::Outside
                       : op == u">" || op == u"<" ? Comparison::StrictlyWithin
                                                  : Comparison::Within;
        b.ok = true;
        return b;
    }
    return b;
}

// A bound as the condition writes it: its formula in the file's form, else its number.
QString boundText(const Bound& bound) {
    // The bound must not be empty, because the number is read without a check when there is no
    // formula.
    return bound.formula.isEmpty() ? NumberText::format(*bound.number) : OpenFormula::fromEngine(bound.formula);
}

// The reverse of boundsOf. Bounds are compared as written text, so equal formulas count as one
// value just as equal numbers do: 5 to 5 Within gives "cell-content()=5". A lone lower bound of 5
// with Outside gives "cell-content()<5". With neither bound the result is empty, which conditionOf
// takes as having no condition to write.
QString boundsCondition(QStringView subject, const Bound& min, const Bound& max, Comparison comparison) {
    const QString s = subject.toString();
    const bool outside = comparison == Comparison::Outside;
    const bool strict = comparison == Comparison::StrictlyWithin;
    // One value as both bounds: equal to it, or (outside) other than it.
    if (min && max && !strict && boundText(min) == boundText(max))
        return s + (outside ? QStringLiteral("()!=") : QStringLiteral("()=")) + boundText(min);
    if (min && max)
        return s + (outside ? QStringLiteral("-is-not-between(") : QStringLiteral("-is-between(")) +
               boundText(min) + u',' + boundText(max) + u')';
    // One bound: at least or at most it, more or less than it, or (outside
    // it) less than a lower bound or more than an upper one.
    if (min)
        return s + (outside ? QStringLiteral("()<") : strict ? QStringLiteral("()>") : QStringLiteral("()>=")) +
               boundText(min);
    if (max)
        return s + (outside ? QStringLiteral("()>") : strict ? QStringLiteral("()<") : QStringLiteral("()<=")) +
               boundText(max);
    return {};
}

// A rule's bound: its formula, else its number where it is finite.
Bound boundOf(const std::optional<double>& number, const QString& formula) {
    if (!formula.isEmpty())
        return Bound{std::nullopt, formula};
    // An infinite or NaN number counts as no bound, so it never reaches the condition text.
    return Bound{number && std::isfinite(*number) ? number : std::nullopt, {}};
}

// A list item as the condition writes it: a number bare, a text quoted.
QString listItem(const QString& item) {
    if (NumberText::parse(item))
        return item;
    // Quotes inside the text are doubled, which typeOf undoes when it reads the item: say "hi" is
    // written as "say ""hi""".
    QString quoted = item;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

} // namespace

std::optional<ValidationType> typeOf(QStringView condition) {
    // The namespace prefix, which some writers double ("of:of:cell-content-text-length()>=3").
    QStringView text = condition.trimmed();
    // Goes round again after every prefix removed, so repeated and mixed prefixes all come off.
    for (bool prefixed = true; prefixed;) {
        prefixed = false;
        for (QStringView prefix : {QStringView(u"of:"), QStringView(u"ooo:")}) {
            if (text.startsWith(prefix)) {
                text = text.mid(prefix.size()).trimmed();
                prefixed = true;
            }
        }
    }
    ValidationType t;
    if (text.isEmpty()) {
        t.kind = ValidationType::Kind::Any;
        return t;
    }
    if (const auto inside = callArguments(text, u"cell-content-is-in-list")) {
        t.kind = ValidationType::Kind::List;
        bool quoted = false;
        for (const QString& item : arguments(*inside)) {
            // The length check keeps a lone quote character from passing as both the opening and
            // the closing one. Items out of quotes go through the formula conversion, and empty
            // ones are skipped.
            quoted = item.size() >= 2 && item.startsWith(u'"') && item.endsWith(u'"');
            if (quoted)
                t.listValues.append(
                    item.mid(1, item.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\"")));
            else if (!item.isEmpty())
                t.listValues.append(OpenFormula::toEngine(item));
        }
        // One formula out of quotes that names no range ("Choices", a named
        // range) is the list's source as a range is, not an item of that text.
        if (t.listValues.size() == 1 && !quoted && !NumberText::parse(t.listValues.front()) &&
            !ValidationFormulas::listSource(t))
            t.listValues.front().prepend(u'=');
        return t;
    }
    if (const auto inside = callArguments(text, u"is-true-formula")) {
        t.kind = ValidationType::Kind::Custom;
        t.formula = OpenFormula::toEngine(inside->trimmed());
        return t;
    }
    // Formulas are stored alike for all kinds, but a date rule keeps its number bounds as ISO text
    // in `after` and `before`, so the serials from the condition are converted here. conditionOf
    // converts them back.
    const auto setBounds = [&t](const Bounds& b) {
        t.comparison = b.comparison;
        t.minFormula = b.min.formula;
        t.maxFormula = b.max.formula;
        if (t.kind == ValidationType::Kind::Date) {
            t.after = b.min.number ? SerialDate::isoDate(*b.min.number) : std::nullopt;
            t.before = b.max.number ? SerialDate::isoDate(*b.max.number) : std::nullopt;
        } else {
            t.min = b.min.number;
            t.max = b.max.number;
        }
    };
    if (text.startsWith(u"cell-content-text-length")) {
        const Bounds b = boundsOf(text, u"cell-content-text-length");
        if (!b.ok)
            return std::nullopt;
        t.kind = ValidationType::Kind::TextLength;
        setBounds(b);
        return t;
    }
    static const std::pair<QStringView, ValidationType::Kind> kinds[] = {
        {u"cell-content-is-whole-number()", ValidationType::Kind::WholeNumber},
        {u"cell-content-is-decimal-number()", ValidationType::Kind::Decimal},
        {u"cell-content-is-date()", ValidationType::Kind::Date},
        {u"cell-content-is-time()", ValidationType::Kind::Time},
    };
    for (const auto& [call, kind] : kinds) {
        if (!text.startsWith(call))
            continue;
        QStringView rest = text.mid(call.size()).trimmed();
        // The kind alone is not enough: a comparison has to follow "and".
        // "cell-content-is-whole-number() and cell-content-is-between(1,5)" gives WholeNumber from
        // 1 to 5, Within, while a missing or unreadable comparison gives no type.
        if (!rest.startsWith(u"and"))
            return std::nullopt;
        const Bounds b = boundsOf(rest.mid(3).trimmed(), u"cell-content");
        if (!b.ok)
            return std::nullopt;
        t.kind = kind;
        setBounds(b);
        return t;
    }
    return std::nullopt;
}

QString conditionOf(const ValidationType& t) {
    switch (t.kind) {
    case ValidationType::Kind::List: {
        QStringList items;
        // A list with a source is written as that one formula, without the engine's leading "=".
        // Otherwise each item is written by itself, numbers bare and texts quoted.
        if (const std::optional<QString> source = ValidationFormulas::listSource(t)) {
            QString f = *source;
            if (f.startsWith(u'='))
                f.remove(0, 1);
            items.append(OpenFormula::fromEngine(f));
        } else {
            for (const QString& item : t.listValues)
                items.append(listItem(item));
        }
        return QStringLiteral("of:cell-content-is-in-list(") + items.join(u';') + u')';
    }
    case ValidationType::Kind::Any:
        return {};
    case ValidationType::Kind::Custom: {
        QString f = t.formula.trimmed();
        if (f.startsWith(u'='))
            f.remove(0, 1);
        // A custom rule with a blank formula gives an empty condition, not a call around nothing.
        return f.isEmpty() ? QString()
                           : QStringLiteral("of:is-true-formula(") + OpenFormula::fromEngine(f) + u')';
    }
    case ValidationType::Kind::TextLength: {
        const QString bounds = boundsCondition(u"cell-content-text-length", boundOf(t.min, t.minFormula),
                                               boundOf(t.max, t.maxFormula), t.comparison);
        return bounds.isEmpty() ? QString() : QStringLiteral("of:") + bounds;
    }
    case ValidationType::Kind::WholeNumber:
    case ValidationType::Kind::Decimal:
    case ValidationType::Kind::Date:
    case ValidationType::Kind::Time: {
        Bound min = boundOf(t.min, t.minFormula), max = boundOf(t.max, t.maxFormula);
        const char* call = t.kind == ValidationType::Kind::WholeNumber ? "cell-content-is-whole-number()"
                           : t.kind == ValidationType::Kind::Decimal   ? "cell-content-is-decimal-number()"
                           : t.kind == ValidationType::Kind::Time      ? "cell-content-is-time()"
                                                                       : "cell-content-is-date()";
        if (t.kind == ValidationType::Kind::Date) {
            // Date rules keep their limits as ISO text, so the number bounds taken above are
            // replaced by the serials of `after` and `before`. A date that does not parse gives no
            // number, and a formula still takes precedence over one.
            const auto serial = [](const std::optional<QString>& iso) -> std::optional<double> {
                const auto day = iso ? SerialDate::parseDate(*iso) : std::nullopt;
                return day ? std::optional<double>(double(*day)) : std::nullopt;
            };
            min = boundOf(serial(t.after), t.minFormula);
            max = boundOf(serial(t.before), t.maxFormula);
        }
        const QString bounds = boundsCondition(u"cell-content", min, max, t.comparison);
        // Without bounds the kind is not written either, in line with typeOf, which accepts no
        // kind without a comparison.
        return bounds.isEmpty()
                   ? QString()
                   : QStringLiteral("of:") + QLatin1String(call) + QStringLiteral(" and ") + bounds;
    }
    }
    return {};
}

// For $'My.Sheet'.$B$5 the dot inside the quotes is passed over, "$B$5" loses its dollar signs,
// and row 5 becomes index 4. An address without a table is read whole, because `dot` then stays at
// -1.
std::optional<CellPosition> baseCell(QStringView address) {
    // The cell follows the last "." outside the table's quotes.
    qsizetype dot = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < address.size(); ++i) {
        if (address[i] == u'\'')
            quoted = !quoted;
        else if (address[i] == u'.' && !quoted)
            dot = i;
    }
    QString cell = address.mid(dot + 1).trimmed().toString();
    cell.remove(u'$');
    qsizetype letters = 0;
    while (letters < cell.size() && cell[letters].isLetter())
        ++letters;
    const int col = LumeraDocument::columnIndex(QStringView(cell).left(letters));
    const std::optional<qint64> row = NumberText::parseInteger(QStringView(cell).mid(letters));
    // Letters and a row within the sheet are both required. Without a base cell, takeRules leaves
    // the rule's formulas as they were read.
    if (letters == 0 || col < 0 || !row || *row < 1 || *row > kMaxRows)
        return std::nullopt;
    return CellPosition{col, int(*row - 1)};
}

// Sorts indexes, not the rules themselves, so at() can report each rule by its place in the list
// it was given.
RowIndex::RowIndex(const QList<RuleRange>& rules) : m_rules(rules) {
    m_byStart.resize(size_t(rules.size()));
    for (size_t i = 0; i < m_byStart.size(); ++i)
        m_byStart[i] = int(i);
    std::stable_sort(m_byStart.begin(), m_byStart.end(),
                     [&](int a, int b) { return rules[a].startRow < rules[b].startRow; });
}

// Rows must be asked for in ascending order, since started rules are never revisited and ended
// ones are dropped. The list returned is a member that the next call may change. With rules on
// rows 0 to 9 and 5 to 6, row 5 gives both; row 7 is past the nearest end, 6, so the second is
// dropped and 9 becomes the next end.
const QList<int>& RowIndex::at(int row) {
    bool added = false;
    while (m_started < m_byStart.size() && m_rules[m_byStart[m_started]].startRow <= row) {
        const int i = m_byStart[m_started++];
        // When rows are skipped, a rule may have started and ended in between; it is then passed
        // over.
        if (m_rules[i].endRow >= row) {
            m_current.append(i);
            added = true;
        }
    }
    // The list is touched only when a rule starts or ends, so the rows between cost almost
    // nothing. Rules join in order of start row, and sorting restores index order, where the
    // lowest index comes first.
    if (row > m_nextEnd || added) {
        m_current.removeIf([&](int i) { return m_rules[i].endRow < row; });
        if (added)
            std::sort(m_current.begin(), m_current.end());
        m_nextEnd = INT_MAX;
        for (const int i : std::as_const(m_current))
            m_nextEnd = std::min(m_nextEnd, m_rules[i].endRow);
    }
    return m_current;
}

void Collector::cover(const QString& name, qint64 top, qint64 rows, qint64 left, qint64 columns) {
    // Names not defined by now are ignored, which is why definitions have to come before the
    // cells. Repeat counts reaching past the sheet are cut to its edge below.
    if (rows <= 0 || columns <= 0 || top >= kMaxRows || left >= kMaxColumns || !m_defined.contains(name))
        return;
    const qint64 bottom = std::min<qint64>(top + rows, kMaxRows) - 1;
    const qint64 right = std::min<qint64>(left + columns, kMaxColumns) - 1;
    // A run beside the last one in its row widens it; a run just below an
    // earlier block of the same columns lengthens it.
    if (!m_blocks.isEmpty()) {
        Block& last = m_blocks.last();
        if (last.name == name && last.top == top && last.bottom == bottom && last.right + 1 == left) {
            // The key holds the right column, so it must go before the block changes. The widened
            // block is taken out and covered afresh, because only at its full width may it match
            // one above: under a block on columns 0 to 1, a cell in column 0 starts its own block,
            // and column 1 widens it so that both rows join.
            m_open.remove(openKey(name, last.left, last.right, last.bottom + 1));
            last.right = right;
            const Block widened = last;
            m_blocks.removeLast();
            cover(name, widened.top, widened.bottom - widened.top + 1, widened.left,
                  widened.right - widened.left + 1);
            return;
        }
    }
    const auto below = m_open.constFind(openKey(name, left, right, top));
    // `m_open` finds a block by name, columns and the row just below it, without a search through
    // all blocks. Its indexes stay valid because only the last block is ever removed, after its
    // own key.
    if (below != m_open.constEnd()) {
        const qsizetype index = *below;
        m_open.erase(below);
        m_blocks[index].bottom = bottom;
        m_open.insert(openKey(name, left, right, bottom + 1), index);
        return;
    }
    m_blocks.append({name, top, bottom, left, right});
    m_open.insert(openKey(name, left, right, bottom + 1), m_blocks.size() - 1);
}

QString Collector::openKey(const QString& name, qint64 left, qint64 right, qint64 nextRow) {
    // The line break keeps the name apart from the numbers that follow it.
    return name + u'\n' + QString::number(left) + u',' + QString::number(right) + u',' +
           QString::number(nextRow);
}

QList<DataValidationRule> Collector::takeRules() {
    // One rule per validation, over every rectangle of the cells naming it.
    QList<QString> names; // in the order first met
    QHash<QString, QList<RuleRange>> ranges;
    for (const Block& b : std::as_const(m_blocks)) {
        auto it = ranges.find(b.name);
        if (it == ranges.end()) {
            names.append(b.name);
            it = ranges.insert(b.name, {});
        }
        // Columns and rows change places here: a Block lists top and bottom first, a RuleRange
        // left and top. The casts fit because cover() has cut the values to the sheet.
        it->append({int(b.left), int(b.top), int(b.right), int(b.bottom)});
    }
    QList<DataValidationRule> rules;
    for (const QString& name : std::as_const(names)) {
        // The definition is copied and stays in `m_defined`, so later cells can name the same
        // validation again; each rule made from it gets a fresh id.
        const Defined defined = m_defined.value(name);
        DataValidationRule rule = defined.rule;
        rule.id = freshRecordId();
        setRuleRanges(rule, ranges.value(name));
        // Relative references were written as seen from the base cell, so the formulas are
        // adjusted from there, once the rule has its ranges.
        if (defined.base)
            ValidationFormulas::writeFrom(rule, defined.base->row, defined.base->col);
        rules.append(rule);
    }
    // Both are cleared together, as `m_open` holds indexes into `m_blocks`.
    m_blocks.clear();
    m_open.clear();
    return rules;
}

} // namespace OdsValidations
