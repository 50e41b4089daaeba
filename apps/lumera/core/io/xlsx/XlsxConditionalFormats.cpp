/*
 * Turns a sheet's rules into worksheet XML in two stages. append groups the rules by the text of
 * their ranges and lets appendRule write each into a buffer for its group, which reaches the
 * output only when some rule was written. appendRule picks the element's type, operator, formulas
 * and colours from the rule's kind and refuses a payload it cannot express. The style table
 * supplies the index of a rule's look, and the sheet names are needed wherever a formula is put
 * into the file's spelling.
 */
#include "io/xlsx/XlsxConditionalFormats.h"

#include "formatkit/HexColor.h"
#include "formula/RecordFormulas.h"
#include "io/xlsx/XlsxFormulaText.h"
#include "io/xlsx/XlsxRange.h"

#include <cmath>

namespace XlsxConditionalFormats {

namespace {

using Kind = ConditionalRuleType::Kind;

// Inside a formula's string a quote is written twice, so say "hi" becomes "say ""hi""" with its
// outer quotes. An undoubled one would end the string early.
QString stringLiteral(const QString& text) {
    QString out = text;
    out.replace(u'"', QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

// The file's colours carry alpha first, so a colour normalized to 1A2B3C becomes FF1A2B3C, fully
// opaque. Without a value the caller can refuse the rule before it has written anything.
std::optional<QString> argb(const QString& color) {
    if (auto c = HexColor::normalized(color, HexColor::Accept::SixDigits))
        return QStringLiteral("FF") + *c;
    return std::nullopt;
}

} // namespace

// Each check that can return false stands before the first write to x. Keep that order in a new
// case: append takes an empty buffer to mean that no rule was written.
bool appendRule(XlsxXmlText& x, const ConditionalFormatRule& rule, int priority, int dxfId,
                const XlsxSheetNames& names) {
    const ConditionalRuleType& t = rule.ruleType;
    // Formulas of text and blank rules name the first cell of the rule's range as a relative
    // reference. Programs shift it for each other cell, so on B2:D9 a formula about B2 tests C3
    // when applied to C3.
    const QString cell = XlsxRange::of(rule.startCol, rule.startRow, rule.endCol, rule.endRow).topLeft();
    // Leaves the start tag unclosed, so that the caller can add attributes before it writes the
    // ">" or "/>". A negative dxfId means the rule names no differential format.
    auto open = [&](const char* type) {
        x.raw("<cfRule").attr("type", type);
        if (dxfId >= 0)
            x.attr("dxfId", dxfId);
        x.attr("priority", priority);
    };
    auto cellIs = [&](const char* op, int values) {
        // A bound given as a formula goes before the text: only without one is the text compared,
        // as a string literal.
        if (t.byText && t.formula1.isEmpty()) {
            open("cellIs");
            x.attr("operator", op).raw("><formula>").text(stringLiteral(t.text)).raw("</formula></cfRule>");
            return true;
        }
        // Each bound its formula, or else its number.
        const auto writable = [](double value, const QString& formula) {
            // The number matters only where there is no formula, so a NaN beside "$E$1" does not
            // stop the rule.
            return !formula.isEmpty() || std::isfinite(value);
        };
        // The second bound is looked at only for the operators that take two; a greaterThan rule
        // is written whatever value2 holds.
        if (!writable(t.value1, t.formula1) || (values == 2 && !writable(t.value2, t.formula2)))
            return false;
        const auto bound = [&](double value, const QString& formula) {
            x.raw("<formula>");
            if (formula.isEmpty())
                x.number(value);
            else
                x.text(XlsxFormulaText::toFile(formula, names));
            x.raw("</formula>");
        };
        open("cellIs");
        x.attr("operator", op).raw(">");
        bound(t.value1, t.formula1);
        if (values == 2)
            bound(t.value2, t.formula2);
        x.raw("</cfRule>");
        return true;
    };
    auto textRule = [&](const char* type, const char* op, const QString& formula) {
        open(type);
        x.attr("operator", op)
            .attr("text", t.text)
            .raw("><formula>")
            .text(formula)
            .raw("</formula></cfRule>");
        return true;
    };
    auto withFormula = [&](const char* type, const QString& formula) {
        open(type);
        x.raw("><formula>").text(formula).raw("</formula></cfRule>");
        return true;
    };
    // The extra text goes in raw, so it must bring its own leading space.
    auto plain = [&](const char* type, const char* extra = nullptr) {
        open(type);
        if (extra)
            x.raw(extra);
        x.raw("/>");
        return true;
    };
    const QString lit = stringLiteral(t.text);

    switch (t.kind) {
    case Kind::GreaterThan:
        return cellIs("greaterThan", 1);
    case Kind::LessThan:
        return cellIs("lessThan", 1);
    case Kind::GreaterOrEqual:
        return cellIs("greaterThanOrEqual", 1);
    case Kind::LessOrEqual:
        return cellIs("lessThanOrEqual", 1);
    case Kind::Kept: {
        // The element as read, its priority and format index put back, and
        // its formulas as this format writes them: a reference a command
        // deleted ("#REF!$B$2") is the error alone, as for a cell.
        const QString head = QStringLiteral("<cfRule");
        // The stored text must begin with these seven characters, because they are cut off below
        // and written anew with the two attributes after them.
        if (!t.text.startsWith(head))
            return false;
        const QString element =
            RecordFormulas::withKeptFormulas(t.text, [&](const QString& formula) -> std::optional<QString> {
                // No value tells withKeptFormulas that this formula stays as it is. If it returns
                // nothing at all, the stored text is used whole.
                QString written = XlsxFormulaText::toFile(formula, names);
                if (written == formula)
                    return std::nullopt;
                return written;
            }).value_or(t.text);
        x.raw("<cfRule");
        if (dxfId >= 0)
            x.attr("dxfId", dxfId);
        // A stored cfRule type="expression" comes out as cfRule dxfId="3" priority="2"
        // type="expression". The stored text holds neither attribute, so none appears twice.
        x.attr("priority", priority).raw(element.mid(head.size()).toUtf8());
        return true;
    }
    case Kind::EqualTo:
        return cellIs("equal", 1);
    case Kind::NotEqualTo:
        return cellIs("notEqual", 1);
    case Kind::Between:
        return cellIs("between", 2);
    case Kind::NotBetween:
        return cellIs("notBetween", 2);
    case Kind::TextContains:
        // Both values go into a single arg call, which replaces the markers in one pass: a
        // searched text that itself contains "%2" is left alone. For the text ab at B2 this gives
        // NOT(ISERROR(SEARCH("ab",B2))).
        return textRule("containsText", "containsText",
                        QStringLiteral("NOT(ISERROR(SEARCH(%1,%2)))").arg(lit, cell));
    case Kind::TextNotContains:
        return textRule("notContainsText", "notContains",
                        QStringLiteral("ISERROR(SEARCH(%1,%2))").arg(lit, cell));
    case Kind::TextStartsWith:
        return textRule("beginsWith", "beginsWith", QStringLiteral("LEFT(%2,LEN(%1))=%1").arg(lit, cell));
    case Kind::TextEndsWith:
        return textRule("endsWith", "endsWith", QStringLiteral("RIGHT(%2,LEN(%1))=%1").arg(lit, cell));
    case Kind::TopN:
    case Kind::BottomN:
        open("top10");
        // The rank is held between 1 and 1000: a count of 0 is written as 1, and 5000 as 1000.
        x.attr("rank", qBound(1, t.count, 1000));
        if (t.kind == Kind::BottomN)
            x.attr("bottom", "1");
        x.raw("/>");
        return true;
    case Kind::ColorScale2:
    case Kind::ColorScale3: {
        const bool three = t.kind == Kind::ColorScale3;
        // The middle colour is converted for both kinds but can refuse only a scale of three.
        const auto low = argb(t.low), mid = argb(t.mid), high = argb(t.high);
        if (!low || !high || (three && !mid))
            return false;
        open("colorScale");
        // Thresholds come first and colours after them, paired by position: low with min, mid with
        // the 50th percentile, high with max. Both lists must keep the same order and length.
        x.raw("><colorScale><cfvo type=\"min\"/>");
        if (three)
            x.raw("<cfvo type=\"percentile\" val=\"50\"/>");
        x.raw("<cfvo type=\"max\"/><color rgb=\"").raw(low->toLatin1()).raw("\"/>");
        if (three)
            x.raw("<color rgb=\"").raw(mid->toLatin1()).raw("\"/>");
        x.raw("<color rgb=\"").raw(high->toLatin1()).raw("\"/></colorScale></cfRule>");
        return true;
    }
    case Kind::DataBar: {
        // A data bar keeps its colour in the rule's text field.
        const auto color = argb(t.text);
        if (!color)
            return false;
        open("dataBar");
        x.raw("><dataBar><cfvo type=\"min\"/><cfvo type=\"max\"/><color rgb=\"")
            .raw(color->toLatin1())
            .raw("\"/></dataBar></cfRule>");
        return true;
    }
    case Kind::DuplicateValues:
        return plain("duplicateValues");
    case Kind::UniqueValues:
        return plain("uniqueValues");
    case Kind::IsBlank:
        // TRIM makes a cell that holds only spaces count as blank.
        return withFormula("containsBlanks", QStringLiteral("LEN(TRIM(%1))=0").arg(cell));
    case Kind::IsNotBlank:
        return withFormula("notContainsBlanks", QStringLiteral("LEN(TRIM(%1))>0").arg(cell));
    case Kind::AboveAverage:
        return plain("aboveAverage");
    case Kind::BelowAverage:
        // The format takes a missing aboveAverage attribute as true, so only the below-average
        // rule has to state it.
        return plain("aboveAverage", " aboveAverage=\"0\"");
    }
    // Reached only by a kind that has no case above, since each case returns.
    return false;
}

// With rules on A1:A5, C1 and A1:A5 again, ranges holds the two texts and groups holds positions 0
// and 2 for the first, 1 for the second. The list is needed beside the hash because a QHash has no
// dependable order.
void append(XlsxXmlText& x, const Sheet& sheet, const XlsxStyleTable& styles, const XlsxSheetNames& names) {
    const QList<ConditionalFormatRule>& rules = sheet.conditionalFormats;
    QStringList ranges;                // in order of first use
    QHash<QString, QList<int>> groups; // range -> rule positions
    for (int i = 0; i < rules.size(); ++i) {
        const ConditionalFormatRule& r = rules[i];
        const QString ref = XlsxRange::list(ruleRanges(r));
        auto it = groups.find(ref);
        if (it == groups.end()) {
            ranges.append(ref);
            groups.insert(ref, {i});
        } else {
            it->append(i);
        }
    }
    for (const QString& ref : ranges) {
        // The rules are collected apart, so that a range whose rules were all refused leaves no
        // empty element behind.
        XlsxXmlText group;
        for (int i : groups.value(ref)) {
            const ConditionalFormatRule& r = rules[i];
            const bool formatted = XlsxStyleTable::usesFormat(r.ruleType.kind);
            // The priority comes from the place in the whole sheet, not in the group: the rules
            // above get 1 and 3 in one element and 2 in the other. A refused rule leaves a gap,
            // which does not disturb the order.
            appendRule(group, r, i + 1, formatted ? styles.dxfIndex(r.format) : -1, names);
        }
        if (group.size() == 0)
            continue;
        x.raw("<conditionalFormatting")
            .attr("sqref", ref)
            .raw(">")
            .raw(group.bytes())
            .raw("</conditionalFormatting>");
    }
}

} // namespace XlsxConditionalFormats
