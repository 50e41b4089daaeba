/*
 * Builds conditional format rules from the dialog's fields and adds, removes or clears them on the
 * active sheet. Typed bounds are sorted into numbers, formulas and texts, then joined with the
 * rule key into a rule type or a message saying why not. applyBlocker() and
 * applyConditionalFormatRule() go through the same parsing and protection check, one to show the
 * message and the other to act. Each change copies the sheet before and after modifying the
 * document and pushes both as one undo step when there is an undo stack.
 */
#include "editor/ConditionalFormatCommands.h"

#include "editor/DocumentBinding.h"
#include "editor/EditorContext.h"
#include "editor/EditorLog.h"
#include "editor/EditorState.h"
#include "editor/EditorUndo.h"
#include "formatkit/HexColor.h"
#include "formula/ConditionalBounds.h"
#include "formula/FormulaTokenizer.h"
#include "formula/ParsedFormula.h"
#include "formatkit/NumberText.h"
#include "editor/SheetProtection.h"
#include "editor/SheetSnapshotStep.h"

#include <QCoreApplication>
#include <limits>
#include <variant>

namespace {

using Kind = ConditionalRuleType::Kind;

// Used when a value field holds no six-digit colour. The dialog has two value fields, so kMid is
// the fixed middle colour of each three-colour scale.
const QString kLow = QStringLiteral("F8696B");
const QString kMid = QStringLiteral("FFEB84");
const QString kHigh = QStringLiteral("63BE7B");
const QString kBar = QStringLiteral("638EC6");

std::optional<QString> colorOf(const QString& text) {
    return HexColor::normalized(text, HexColor::Accept::SixDigits);
}

QString colorOr(const QString& text, const QString& fallback) {
    return colorOf(text).value_or(fallback);
}

// The count is read as 64 bits and checked before the cast, so a huge number gives 10 instead of
// wrapping. Unreadable or empty text gives 10 as well; zero and negative counts pass through
// unchanged.
int countOf(const QString& text) {
    const std::optional<qint64> n = NumberText::parseInteger(QStringView(text));
    const bool fits = n && *n >= std::numeric_limits<int>::min() && *n <= std::numeric_limits<int>::max();
    return fits ? int(*n) : 10;
}

QString tr(const char* text) {
    return QCoreApplication::translate("ConditionalFormatCommands", text);
}

// A bound as typed: a number; a cell ("$P$5", "Rates!B2") or, after "=", a
// formula ("=$P$5*1.1"), which the engine computes; for equal and not equal
// also a text (in double quotes, "Overdue", the text inside them, a doubled
// quote one quote). A formula over several cells must read fixed cells: the
// rule computes it once, where other programs would move a relative
// reference from cell to cell. Why not, or an empty text when nothing the
// kind takes was typed.
struct Bound {
    // boundOf() fills exactly one of the three. The text is optional because an empty text, typed
    // as "", is a valid bound and differs from no text.
    std::optional<double> number;
    QString formula;
    std::optional<QString> text;
};
// The order of the tests decides the meaning: number first, then formula or single reference, and
// text last, so 5 is a number even where texts are allowed. The QString alternative is a refusal,
// with an empty one leaving the wording to the caller.
std::variant<Bound, QString> boundOf(const QString& typed, bool takesText, bool oneCell) {
    if (const std::optional<double> n = NumberText::parse(QStringView(typed)))
        return Bound{n, {}, {}};
    QString formula;
    if (typed.startsWith(u'=')) {
        formula = typed.mid(1).trimmed();
        // A plain number after the equals sign is stored as a number, so =5 and 5 make the same
        // bound and need no computing.
        if (const std::optional<double> n = NumberText::parse(QStringView(formula)))
            return Bound{n, {}, {}};
        if (formula.isEmpty())
            return tr("Enter a formula after “=”, such as =$P$5.");
        // Parsed just to reject bad input; the bound keeps the formula's text, not this result.
        const ParsedFormulaPtr parsed = ParsedFormula::parse(formula, 0, 0);
        if (!parsed->ok())
            return tr("The formula cannot be read: %1").arg(parsed->error().description());
    } else {
        // Without an equals sign only a lone reference counts as a formula. $P$5 is one token and
        // is taken, while $P$5*2 is several and falls through to the text case or to a refusal.
        const QList<Token> tokens = FormulaTokenizer(typed).tokenize();
        if (tokens.size() == 1 && tokens.front().isReference())
            formula = typed;
    }
    if (!formula.isEmpty()) {
        if (!oneCell && ConditionalBounds::readsRelativeCells(formula))
            return tr("Over several cells a bound reads fixed cells: write them with “$”, such as $P$5.");
        return Bound{std::nullopt, formula, {}};
    }
    if (takesText && !typed.isEmpty()) {
        // The length test keeps a single quote character from serving as both the opening and the
        // closing one. "a""b" gives a"b.
        if (typed.size() >= 2 && typed.startsWith(u'"') && typed.endsWith(u'"')) {
            QString text = typed.mid(1, typed.size() - 2);
            text.replace(QStringLiteral("\"\""), QStringLiteral("\""));
            return Bound{{}, {}, text};
        }
        return Bound{{}, {}, typed};
    }
    return QString(); // nothing the kind takes: the caller says what it takes
}

// Fallback wording for a field that holds nothing usable, chosen by what the kind accepts: text
// for equality, two bounds for the between kinds, one number or formula for the others.
QString boundsWanted(Kind kind) {
    if (kind == Kind::EqualTo || kind == Kind::NotEqualTo)
        return tr("Enter a number, a text or a cell such as $P$5 to compare with.");
    if (kind == Kind::Between || kind == Kind::NotBetween)
        return tr("Enter Low and High: each a number (1, 10), a cell ($P$5) or a formula (=$P$5*1.1).");
    return tr("Enter a number (0.8), a cell ($P$5) or a formula (=$P$5*1.1); for a text, choose “Equal to”.");
}

// The rule kind and payload the dialog's fields describe over a range of one
// cell or more, or why the fields make none.
std::variant<ConditionalRuleType, QString> ruleTypeOf(const QString& key, const QString& v1, const QString& v2,
                                                      bool oneCell) {
    // Pairs a dialog key with its kind. The three tables below share it and differ in which
    // payload their kinds take from the value fields.
    struct Plain {
        const char16_t* key;
        Kind kind;
    };
    static const Plain plain[] = {
        {u"isBlank", Kind::IsBlank},
        {u"isNotBlank", Kind::IsNotBlank},
        {u"duplicateValues", Kind::DuplicateValues},
        {u"uniqueValues", Kind::UniqueValues},
        {u"aboveAverage", Kind::AboveAverage},
        {u"belowAverage", Kind::BelowAverage},
    };
    for (const Plain& p : plain)
        if (key == QStringView(p.key))
            return ConditionalRuleType::plain(p.kind);
    // Comparisons with one or two bounds.
    static const Plain compared[] = {
        {u"greaterThan", Kind::GreaterThan}, {u"greaterOrEqual", Kind::GreaterOrEqual},
        {u"lessThan", Kind::LessThan},       {u"lessOrEqual", Kind::LessOrEqual},
        {u"equalTo", Kind::EqualTo},         {u"notEqualTo", Kind::NotEqualTo},
        {u"between", Kind::Between},         {u"notBetween", Kind::NotBetween},
    };
    for (const Plain& p : compared) {
        if (key != QStringView(p.key))
            continue;
        const bool equality = p.kind == Kind::EqualTo || p.kind == Kind::NotEqualTo;
        const bool two = p.kind == Kind::Between || p.kind == Kind::NotBetween;
        const std::variant<Bound, QString> first = boundOf(v1, equality, oneCell);
        if (const QString* why = std::get_if<QString>(&first))
            return why->isEmpty() ? boundsWanted(p.kind) : *why;
        const Bound& a = std::get<Bound>(first);
        // Only the equality kinds let boundOf() return a text, so this return never skips the
        // second bound of a between rule.
        if (a.text)
            return ConditionalRuleType::equalText(p.kind, *a.text);
        ConditionalRuleType t = ConditionalRuleType::plain(p.kind);
        // With a formula bound the number is 0 for now; applyConditionalFormatRule() has
        // ConditionalBounds refresh it once the rule is in the document.
        t.value1 = a.number.value_or(0);
        t.formula1 = a.formula;
        if (two) {
            // The second bound never takes a text, and its refusal is reported just like the first
            // one's. Low and High are stored as typed, with no check of their order.
            const std::variant<Bound, QString> second = boundOf(v2, false, oneCell);
            if (const QString* why = std::get_if<QString>(&second))
                return why->isEmpty() ? boundsWanted(p.kind) : *why;
            t.value2 = std::get<Bound>(second).number.value_or(0);
            t.formula2 = std::get<Bound>(second).formula;
        }
        return t;
    }
    static const Plain texts[] = {
        {u"textContains", Kind::TextContains},
        {u"textNotContains", Kind::TextNotContains},
        {u"textStartsWith", Kind::TextStartsWith},
        {u"textEndsWith", Kind::TextEndsWith},
    };
    // The text is used exactly as typed, without quote handling, and an empty one is accepted.
    for (const Plain& p : texts)
        if (key == QStringView(p.key))
            return ConditionalRuleType::withText(p.kind, v1);
    if (key == u"topN")
        return ConditionalRuleType::rank(Kind::TopN, countOf(v1));
    if (key == u"bottomN")
        return ConditionalRuleType::rank(Kind::BottomN, countOf(v1));
    if (key == u"colorScale2")
        return ConditionalRuleType::colorScale2(colorOr(v1, kLow), colorOr(v2, kHigh));
    if (key == u"colorScale3")
        return ConditionalRuleType::colorScale3(colorOr(v1, kLow), kMid, colorOr(v2, kHigh));
    if (key == u"dataBar")
        return ConditionalRuleType::dataBar(colorOr(v1, kBar));
    return tr("Choose a rule type.");
}

} // namespace

ConditionalFormatCommands::ConditionalFormatCommands(const std::shared_ptr<EditorContext>& context)
    : m_context(context), m_access(*context) {}

// Every check comes before the first change, so a false return leaves the document and the undo
// stack untouched. The reason is not returned; applyBlocker() gives it.
bool ConditionalFormatCommands::applyConditionalFormatRule() {
    EditorContext& ctx = *m_context;
    const OptionalAddress a = ctx.state.selection.anchor();
    if (!a || !m_access.hasActiveSheet())
        return false;
    // Without a selection end the range is the anchor cell alone. That also makes the one-cell
    // flag below true, which lets a bound use relative references.
    const CellAddress b = ctx.state.selection.selectionEnd().value_or(*a);
    const ConditionalFormatState& cf = ctx.state.conditionalFormat;
    const std::variant<ConditionalRuleType, QString> type =
        ruleTypeOf(cf.cfRuleType(), cf.cfValue1(), cf.cfValue2(), *a == b);
    if (!std::holds_alternative<ConditionalRuleType>(type))
        return false;

    ConditionalFormatRule rule;
    rule.ruleType = std::get<ConditionalRuleType>(type);
    // A colour field that is empty or unreadable leaves the colour unset, and the rule is still
    // added.
    rule.format.fillColor = colorOf(cf.cfFillColor());
    rule.format.fontColor = colorOf(cf.cfFontColor());
    if (cf.cfBold())
        rule.format.isBold = true;
    if (cf.cfItalic())
        rule.format.isItalic = true;
    // The anchor may be any corner of the selection, so the bounds are sorted: dragging from D9 to
    // B2 still gives B2:D9.
    rule.startCol = qMin(a->col, b.col);
    rule.startRow = qMin(a->row, b.row);
    rule.endCol = qMax(a->col, b.col);
    rule.endRow = qMax(a->row, b.row);

    const int index = m_access.activeSheetIndex();
    const Sheet& sheet = ctx.binding.document().sheets[index];
    // Columns are x and rows are y. A QRect built from two points includes both corners, so a
    // single cell gives a 1 by 1 range.
    if (!mayFormat(QRect(QPoint(rule.startCol, rule.startRow), QPoint(rule.endCol, rule.endRow)))) {
        qCDebug(lcEditor) << "conditional format refused: locked cells on a protected sheet";
        return false;
    }
    // Copied before modify(), since `sheet` refers to the live document and would no longer show
    // the old rules afterwards.
    SheetsSnapshot before{{sheet}, {}, {}};
    auto action = ctx.state.action();
    ctx.binding.modify(
        [&](LumeraDocument& doc) {
            // Appended first, because the refresh that follows works on the document and has to
            // find the new rule there.
            doc.sheets[index].conditionalFormats.append(rule);
            // A bound read from cells gets its value now, as a file's does.
            if (rule.ruleType.hasFormulaBound())
                ConditionalBounds::refresh(doc);
        },
        DocumentChange::sheet(sheet.id));
    // The after state is read from the document again, so redo restores the rule together with the
    // bound values the refresh stored on this sheet.
    if (ctx.undo)
        ctx.undo->push(std::make_unique<SheetSnapshotStep>(
            m_context, QStringLiteral("Conditional Formatting"), std::move(before),
            SheetsSnapshot{{ctx.binding.document().sheets[index]}, {}, {}}));
    return true;
}

// Takes the defaults from a newly constructed state, so they are defined in one place. The fields
// are assigned one by one within a single action; a field added to the dialog has to be added here
// too.
void ConditionalFormatCommands::startFresh() {
    ConditionalFormatState& cf = m_context->state.conditionalFormat;
    const ConditionalFormatState fresh;
    auto action = m_context->state.action();
    cf.cfRuleType = fresh.cfRuleType();
    cf.cfValue1 = fresh.cfValue1();
    cf.cfValue2 = fresh.cfValue2();
    cf.cfFillColor = fresh.cfFillColor();
    cf.cfFontColor = fresh.cfFontColor();
    cf.cfBold = fresh.cfBold();
    cf.cfItalic = fresh.cfItalic();
}

// Gives the first obstacle in order: no selection, unusable fields, then protection. It changes
// nothing, so it can be called while the user is still typing.
std::optional<QString> ConditionalFormatCommands::applyBlocker() const {
    const EditorContext& ctx = *m_context;
    if (!ctx.state.selection.selectedCell())
        return QCoreApplication::translate("ConditionalFormatCommands", "Select cells first.");
    const ConditionalFormatState& cf = ctx.state.conditionalFormat;
    // Relies on a selected cell always coming with an anchor; the check above stands for both.
    const CellAddress a = *ctx.state.selection.anchor();
    const CellAddress b = ctx.state.selection.selectionEnd().value_or(a);
    const std::variant<ConditionalRuleType, QString> type =
        ruleTypeOf(cf.cfRuleType(), cf.cfValue1(), cf.cfValue2(), a == b);
    if (const QString* why = std::get_if<QString>(&type))
        return *why;
    if (m_access.hasActiveSheet() && !mayFormat(cellSpan(a, b)))
        return QCoreApplication::translate("ConditionalFormatCommands", "The sheet is protected: its locked cells cannot be formatted.");
    return std::nullopt;
}

// Shared by applying and by applyBlocker(), so both refuse the same ranges. It reads the active
// sheet, so callers first make sure there is one.
bool ConditionalFormatCommands::mayFormat(const QRect& range) const {
    return SheetProtection::allows(m_access.activeSheet(), ProtectedAction::FormatCells, range);
}

// An id that matches no rule leaves the list equal to the old one, and changeRules() then records
// nothing.
void ConditionalFormatCommands::removeRule(const QUuid& id) {
    changeRules(QStringLiteral("Remove Rule"), [&](QList<ConditionalFormatRule>& rules) {
        rules.removeIf([&](const ConditionalFormatRule& r) { return r.id == id; });
    });
}

void ConditionalFormatCommands::clearRules() {
    changeRules(QStringLiteral("Clear Rules"), [](QList<ConditionalFormatRule>& rules) { rules.clear(); });
}

// Common path for removing and clearing. The change runs on a copy of the list, which is written
// back only if it differs, so clearing an empty list adds no undo step and sends no document
// change.
void ConditionalFormatCommands::changeRules(const QString& name,
                                            const std::function<void(QList<ConditionalFormatRule>&)>& change) {
    EditorContext& ctx = *m_context;
    if (!m_access.hasActiveSheet())
        return;
    const int index = m_access.activeSheetIndex();
    const Sheet& sheet = ctx.binding.document().sheets[index];
    QList<ConditionalFormatRule> rules = sheet.conditionalFormats;
    change(rules);
    if (rules == sheet.conditionalFormats)
        return;
    // Taken while the document still holds the old rules; undo puts this copy of the sheet back.
    SheetsSnapshot before{{sheet}, {}, {}};
    auto action = ctx.state.action();
    ctx.binding.modify([&](LumeraDocument& doc) { doc.sheets[index].conditionalFormats = rules; },
                       DocumentChange::sheet(sheet.id));
    if (ctx.undo)
        ctx.undo->push(std::make_unique<SheetSnapshotStep>(m_context, name, std::move(before),
                                                           SheetsSnapshot{{ctx.binding.document().sheets[index]}, {}, {}}));
}
