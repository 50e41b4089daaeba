/*
 * Evaluates the formula bounds of conditional-format rules and stores the results in the rules.
 * refresh() sets up one calculator for a sheet that has such a rule, evaluates each bound at the
 * rule's top-left cell and writes the list back when a rule differs. readsRelativeCells() looks at
 * the tokens alone and evaluates nothing.
 */
#include "formula/ConditionalBounds.h"

#include "formula/FormulaEvaluator.h"
#include "formula/FormulaTokenizer.h"
#include "formula/ParsedFormula.h"
#include "formula/SheetCalculator.h"

#include <algorithm>
#include <limits>

namespace ConditionalBounds {

namespace {

using Kind = ConditionalRuleType::Kind;

// What a bound gives: a number, a text, or neither (an error, an array, a
// logical value), which no cell matches. A blank is 0, as comparisons
// take it.
struct Bound {
    // Infinity stands for "no number". A result that is not finite ends up here too.
    double number = std::numeric_limits<double>::infinity();
    std::optional<QString> text;
};

Bound evaluate(const SheetCalculator& cells, const QString& formula, int row, int col) {
    const ParsedFormulaPtr form = ParsedFormula::parse(formula, row, col);
    if (!form->ok())
        return {};
    const FormulaEvaluator evaluator(cells, FormulaEvaluator::Site{CellRef{col, row, {}}, 0, 0});
    const FormulaValue value = evaluator.evaluateFormula(form->tree());
    if (value.isNumber() && std::isfinite(value.numberValue()))
        return {value.numberValue(), std::nullopt};
    if (value.isEmpty())
        return {0, std::nullopt};
    if (value.isText())
        return {std::numeric_limits<double>::infinity(), value.textValue()};
    return {};
}

} // namespace

bool refresh(LumeraDocument& document) {
    bool changed = false;
    for (qsizetype i = 0; i < document.sheets.size(); ++i) {
        const Sheet& sheet = document.sheets[i];
        const QList<ConditionalFormatRule>& held = sheet.conditionalFormats;
        if (std::none_of(held.begin(), held.end(),
                         [](const ConditionalFormatRule& r) { return r.ruleType.hasFormulaBound(); }))
            continue;
        SheetCalculator cells(sheet);
        cells.setWorkbook(document.sheets, sheet.name, document.namedRanges);
        cells.setExternalBooks(document.externalBooks);
        cells.setDate1904(document.date1904);
        // Worked on as a copy, because the comparison below needs the old rules.
        QList<ConditionalFormatRule> rules = held;
        for (ConditionalFormatRule& rule : rules) {
            ConditionalRuleType& t = rule.ruleType;
            if (!t.hasFormulaBound())
                continue;
            // A negative start is taken as row or column 0, so the formula is evaluated at a
            // position on the sheet.
            const int row = std::max(rule.startRow, 0), col = std::max(rule.startCol, 0);
            if (!t.formula1.isEmpty()) {
                const Bound b = evaluate(cells, t.formula1, row, col);
                // Equal and not equal compare with a text as = does; the
                // others compare numbers only.
                const bool equality = t.kind == Kind::EqualTo || t.kind == Kind::NotEqualTo;
                // For EqualTo and a result of "x", byText is true, text is "x" and value1 is
                // infinite. For a kind that compares numbers the text is dropped and value1 is
                // infinite as well.
                t.byText = equality && b.text.has_value();
                t.text = t.byText ? *b.text : QString();
                t.value1 = b.number;
            }
            if (!t.formula2.isEmpty())
                t.value2 = evaluate(cells, t.formula2, row, col).number;
        }
        if (rules != held) {
            document.sheets[i].conditionalFormats = rules;
            changed = true;
        }
    }
    return changed;
}

bool readsRelativeCells(const QString& formula) {
    const QList<Token> tokens = FormulaTokenizer(formula).tokenize();
    return std::any_of(tokens.begin(), tokens.end(), [](const Token& t) {
        // In $A:$A the row without "$" does not count, because a whole column has no row to move.
        // A:A counts through its column.
        return t.kind == Token::Kind::Invalid ||
               (t.isReference() && ((!t.absCol && !t.wholeRow) || (!t.absRow && !t.wholeColumn)));
    });
}

} // namespace ConditionalBounds
