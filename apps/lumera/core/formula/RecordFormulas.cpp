/*
 * Reads and rewrites the formulas held by conditional rules, validation rules and defined names.
 * Rules kept as file text have their formula elements unescaped, passed to the callback and
 * spliced back in; other conditional rules use their two bounds, and validation rules go through
 * ValidationFormulas. The sheet-wide and workbook-wide passes add to each formula the site it is
 * read from, and report what changed so callers can act on those sheets or names alone.
 */
#include "formula/RecordFormulas.h"

#include "formatkit/XmlText.h"
#include "formula/FormulaAdjuster.h"
#include "formula/FormulaTokenizer.h"
#include "formula/ValidationFormulas.h"

#include <algorithm>

namespace RecordFormulas {

namespace {

constexpr QStringView kOpen = u"<formula>";
constexpr QStringView kClose = u"</formula>";

// Calls `visit(begin, end)` for the escaped text of each <formula> element.
template <typename F> void forEachFormula(const QString& element, F&& visit) {
    qsizetype at = 0;
    while ((at = element.indexOf(kOpen, at)) >= 0) {
        const qsizetype begin = at + kOpen.size();
        const qsizetype end = element.indexOf(kClose, begin);
        // An element that is never closed ends the walk, so its text is not visited.
        if (end < 0)
            return;
        visit(begin, end);
        at = end + kClose.size();
    }
}

} // namespace

QStringList keptFormulas(const QString& element) {
    QStringList out;
    forEachFormula(element, [&](qsizetype begin, qsizetype end) {
        out.append(XmlText::unescape(QStringView(element).mid(begin, end - begin)));
    });
    return out;
}

// Builds the new text piecewise, with `copied` marking how far the source has been taken over. For
// "<formula>A1</formula>" with A1 rewritten to B1, begin is 9 and end is 11: characters 0 to 8 are
// copied, B1 is added, and the rest follows from 11.
std::optional<QString> withKeptFormulas(const QString& element, const PlainRewrite& rewrite) {
    QString out;
    qsizetype copied = 0;
    bool changed = false;
    forEachFormula(element, [&](qsizetype begin, qsizetype end) {
        const QString formula = XmlText::unescape(QStringView(element).mid(begin, end - begin));
        const std::optional<QString> next = rewrite(formula);
        // Leaving `copied` where it is means an unchanged formula goes out later with the text
        // around it, its escaping exactly as it was.
        if (!next)
            return;
        out += QStringView(element).mid(copied, begin - copied);
        out += XmlText::escape(*next);
        copied = end;
        changed = true;
    });
    if (!changed)
        return std::nullopt;
    out += QStringView(element).mid(copied);
    return out;
}

QStringList of(const ConditionalFormatRule& rule) {
    const ConditionalRuleType& t = rule.ruleType;
    if (t.kind == ConditionalRuleType::Kind::Kept)
        return keptFormulas(t.text);
    QStringList out;
    // Empty bounds are left out, so a rule without formulas gives an empty list, which
    // rewriteList() takes as nothing to do.
    for (const QString* bound : {&t.formula1, &t.formula2})
        if (!bound->isEmpty())
            out.append(*bound);
    return out;
}

QStringList of(const DataValidationRule& rule) {
    return ValidationFormulas::of(rule);
}

bool rewrite(ConditionalFormatRule& rule, const PlainRewrite& rewrite) {
    ConditionalRuleType& t = rule.ruleType;
    if (t.kind == ConditionalRuleType::Kind::Kept) {
        std::optional<QString> element = withKeptFormulas(t.text, rewrite);
        if (element)
            t.text = std::move(*element);
        // Moving the text out does not empty the optional itself, so has_value() still tells
        // whether the element changed.
        return element.has_value();
    }
    bool changed = false;
    for (QString* bound : {&t.formula1, &t.formula2}) {
        if (bound->isEmpty())
            continue;
        if (std::optional<QString> next = rewrite(*bound)) {
            *bound = std::move(*next);
            changed = true;
        }
    }
    return changed;
}

bool rewrite(DataValidationRule& rule, const PlainRewrite& rewrite) {
    return ValidationFormulas::rewrite(rule, rewrite);
}

namespace {

template <typename Rule> void rebasedRanges(Rule& rule, const QList<RuleRange>& ranges) {
    // The corners may be stored in either order, so the smaller row and column give the top-left
    // cell: rows 9 to 4 start at 4.
    const int row = std::min(rule.startRow, rule.endRow), col = std::min(rule.startCol, rule.endCol);
    const RuleRange& first = ranges.front();
    // The shift is the distance between the old and new top-left cells. If the first range moves
    // from row 4 to row 6, `down` is 2 and a relative reference to row 4 becomes one to row 6,
    // which is what the rule already read from that cell. `ranges` must not be empty, as its front
    // is read.
    const int down = std::min(first.startRow, first.endRow) - row;
    const int right = std::min(first.startCol, first.endCol) - col;
    if (down != 0 || right != 0)
        RecordFormulas::rewrite(rule, [&](const QString& f) {
            return std::optional(FormulaAdjuster::adjustReferences(f, down, right));
        });
    setRuleRanges(rule, ranges);
}

} // namespace

void setRanges(ConditionalFormatRule& rule, const QList<RuleRange>& ranges) {
    rebasedRanges(rule, ranges);
}

void setRanges(DataValidationRule& rule, const QList<RuleRange>& ranges) {
    rebasedRanges(rule, ranges);
}

namespace {

// Rewrites the rules of one list that hold formulas; true when one changed.
template <typename Rule> bool rewriteList(QList<Rule>& rules, int index, const Rewrite& rewrite) {
    bool changed = false;
    for (qsizetype i = 0; i < rules.size(); ++i) {
        const Rule& held = rules.at(i);
        if (of(held).isEmpty())
            continue;
        const Site site{index, std::min(held.startRow, held.endRow), std::min(held.startCol, held.endCol),
                        std::max(held.startRow, held.endRow), std::max(held.startCol, held.endCol), false};
        // The callback works on a copy, and the list is written only when a formula changed, so a
        // list shared with another copy of the sheet is not detached for nothing.
        Rule rule = held;
        if (RecordFormulas::rewrite(rule, [&](const QString& f) { return rewrite(f, site); })) {
            rules[i] = std::move(rule);
            changed = true;
        }
    }
    return changed;
}

} // namespace

bool rewriteRules(Sheet& sheet, int index, const Rewrite& rewrite) {
    const bool rules = rewriteList(sheet.conditionalFormats, index, rewrite);
    // The second call stands before `||` so that it runs even when the conditional rules have
    // changed; the other way round, the validations would be skipped.
    return rewriteList(sheet.dataValidations, index, rewrite) || rules;
}

Result rewriteAll(QList<Sheet>& sheets, QList<NamedRange>& names, const Rewrite& rewrite) {
    Result result;
    for (int s = 0; s < sheets.size(); ++s)
        if (rewriteRules(sheets[s], s, rewrite))
            result.sheets.append(s);
    for (NamedRange& n : names) {
        if (!n.formula)
            continue;
        Site site;
        // A name limited to a sheet gets that sheet's index, matched without regard to case. A
        // workbook name, or one whose sheet is not found, keeps -1.
        for (int s = 0; n.sheetName && s < sheets.size(); ++s)
            if (sheets[s].name.compare(*n.sheetName, Qt::CaseInsensitive) == 0)
                site.sheet = s;
        // A name's site is a single cell, so its first and last row and column are the same.
        if (n.base) {
            site.row = site.lastRow = n.base->row;
            site.col = site.lastCol = n.base->col;
            site.readFromUser = true;
        }
        if (std::optional<QString> next = rewrite(*n.formula, site)) {
            // The rewritten text is tokenized again to see whether it holds a reference error,
            // wherever in the formula that stands.
            const QList<Token> tokens = FormulaTokenizer(*next).tokenize();
            const bool lost = std::any_of(tokens.cbegin(), tokens.cend(),
                                          [](const Token& t) { return t.kind == Token::Kind::RefError; });
            n.formula = lost ? QStringLiteral("#REF!") : std::move(*next);
            // "#REF!" has no relative references left, so there is nothing for a base to anchor.
            if (lost)
                n.base = std::nullopt;
            result.namesChanged = true;
        }
    }
    return result;
}

} // namespace RecordFormulas
