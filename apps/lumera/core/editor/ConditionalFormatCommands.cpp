#include "editor/ConditionalFormatCommands.h"

#include "editor/DocumentBinding.h"
#include "editor/EditorContext.h"
#include "editor/EditorLog.h"
#include "editor/EditorState.h"
#include "editor/EditorUndo.h"
#include "formatkit/HexColor.h"
#include "formatkit/NumberText.h"
#include "editor/SheetProtection.h"
#include "editor/SheetSnapshotStep.h"

#include <QCoreApplication>
#include <limits>

namespace {

using Kind = ConditionalRuleType::Kind;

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

int countOf(const QString& text) {
    const std::optional<qint64> n = NumberText::parseInteger(QStringView(text));
    const bool fits = n && *n >= std::numeric_limits<int>::min() && *n <= std::numeric_limits<int>::max();
    return fits ? int(*n) : 10;
}

// The rule kind and payload the dialog's fields describe; none for an unknown
// key or a value that must be a number and is not.
std::optional<ConditionalRuleType> ruleTypeOf(const QString& key, const QString& v1, const QString& v2) {
    const auto number = [](Kind kind, const QString& text) -> std::optional<ConditionalRuleType> {
        if (const std::optional<double> n = NumberText::parse(QStringView(text)))
            return ConditionalRuleType::number(kind, *n);
        return std::nullopt;
    };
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
    if (key == u"greaterThan")
        return number(Kind::GreaterThan, v1);
    if (key == u"lessThan")
        return number(Kind::LessThan, v1);
    // Equal and not equal compare with a number, or else with the text typed;
    // a text in double quotes ("Overdue", as other programs show texts) is
    // the text inside them, a doubled quote one quote.
    for (const auto& [k, kind] : {std::pair{u"equalTo", Kind::EqualTo}, std::pair{u"notEqualTo", Kind::NotEqualTo}}) {
        if (key != QStringView(k))
            continue;
        if (v1.isEmpty())
            return std::nullopt;
        if (v1.size() >= 2 && v1.startsWith(u'"') && v1.endsWith(u'"')) {
            QString text = v1.mid(1, v1.size() - 2);
            text.replace(QStringLiteral("\"\""), QStringLiteral("\""));
            return ConditionalRuleType::equalText(kind, text);
        }
        return number(kind, v1).value_or(ConditionalRuleType::equalText(kind, v1));
    }
    if (key == u"between") {
        const std::optional<double> a = NumberText::parse(QStringView(v1));
        const std::optional<double> b = NumberText::parse(QStringView(v2));
        if (!a || !b)
            return std::nullopt;
        return ConditionalRuleType::range(Kind::Between, *a, *b);
    }
    if (key == u"textContains")
        return ConditionalRuleType::withText(Kind::TextContains, v1);
    if (key == u"textStartsWith")
        return ConditionalRuleType::withText(Kind::TextStartsWith, v1);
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
    return std::nullopt;
}

} // namespace

ConditionalFormatCommands::ConditionalFormatCommands(const std::shared_ptr<EditorContext>& context)
    : m_context(context), m_access(*context) {}

bool ConditionalFormatCommands::applyConditionalFormatRule() {
    EditorContext& ctx = *m_context;
    const OptionalAddress a = ctx.state.selection.anchor();
    if (!a || !m_access.hasActiveSheet())
        return false;
    const CellAddress b = ctx.state.selection.selectionEnd().value_or(*a);
    const ConditionalFormatState& cf = ctx.state.conditionalFormat;
    const std::optional<ConditionalRuleType> type = ruleTypeOf(cf.cfRuleType(), cf.cfValue1(), cf.cfValue2());
    if (!type)
        return false;

    ConditionalFormatRule rule;
    rule.ruleType = *type;
    rule.format.fillColor = colorOf(cf.cfFillColor());
    rule.format.fontColor = colorOf(cf.cfFontColor());
    if (cf.cfBold())
        rule.format.isBold = true;
    if (cf.cfItalic())
        rule.format.isItalic = true;
    rule.startCol = qMin(a->col, b.col);
    rule.startRow = qMin(a->row, b.row);
    rule.endCol = qMax(a->col, b.col);
    rule.endRow = qMax(a->row, b.row);

    const int index = m_access.activeSheetIndex();
    const Sheet& sheet = ctx.binding.document().sheets[index];
    if (!mayFormat(QRect(QPoint(rule.startCol, rule.startRow), QPoint(rule.endCol, rule.endRow)))) {
        qCDebug(lcEditor) << "conditional format refused: locked cells on a protected sheet";
        return false;
    }
    SheetsSnapshot before{{sheet}, {}, {}};
    auto action = ctx.state.action();
    ctx.binding.modify([&](LumeraDocument& doc) { doc.sheets[index].conditionalFormats.append(rule); },
                       DocumentChange::sheet(sheet.id));
    if (ctx.undo)
        ctx.undo->push(std::make_unique<SheetSnapshotStep>(
            m_context, QStringLiteral("Conditional Formatting"), std::move(before),
            SheetsSnapshot{{ctx.binding.document().sheets[index]}, {}, {}}));
    return true;
}

std::optional<QString> ConditionalFormatCommands::applyBlocker() const {
    const EditorContext& ctx = *m_context;
    if (!ctx.state.selection.selectedCell())
        return QCoreApplication::translate("ConditionalFormatCommands", "Select cells first.");
    const ConditionalFormatState& cf = ctx.state.conditionalFormat;
    if (!ruleTypeOf(cf.cfRuleType(), cf.cfValue1(), cf.cfValue2())) {
        const QString& key = cf.cfRuleType();
        if (key == u"equalTo" || key == u"notEqualTo")
            return QCoreApplication::translate("ConditionalFormatCommands", "Enter a number or a text to compare with.");
        if (key == u"between")
            return QCoreApplication::translate("ConditionalFormatCommands",
                                               "Enter a number in Low and in High, such as 1 and 10.");
        return QCoreApplication::translate("ConditionalFormatCommands",
                                           "Enter a number to compare with, such as 0.8. To match a text, "
                                           "choose “Equal to” or “Text contains”.");
    }
    const CellAddress a = *ctx.state.selection.anchor();
    const CellAddress b = ctx.state.selection.selectionEnd().value_or(a);
    if (m_access.hasActiveSheet() && !mayFormat(cellSpan(a, b)))
        return QCoreApplication::translate("ConditionalFormatCommands", "The sheet is protected: its locked cells cannot be formatted.");
    return std::nullopt;
}

bool ConditionalFormatCommands::mayFormat(const QRect& range) const {
    return SheetProtection::allows(m_access.activeSheet(), ProtectedAction::FormatCells, range);
}

void ConditionalFormatCommands::removeRule(const QUuid& id) {
    changeRules(QStringLiteral("Remove Rule"), [&](QList<ConditionalFormatRule>& rules) {
        rules.removeIf([&](const ConditionalFormatRule& r) { return r.id == id; });
    });
}

void ConditionalFormatCommands::clearRules() {
    changeRules(QStringLiteral("Clear Rules"), [](QList<ConditionalFormatRule>& rules) { rules.clear(); });
}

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
    SheetsSnapshot before{{sheet}, {}, {}};
    auto action = ctx.state.action();
    ctx.binding.modify([&](LumeraDocument& doc) { doc.sheets[index].conditionalFormats = rules; },
                       DocumentChange::sheet(sheet.id));
    if (ctx.undo)
        ctx.undo->push(std::make_unique<SheetSnapshotStep>(m_context, name, std::move(before),
                                                           SheetsSnapshot{{ctx.binding.document().sheets[index]}, {}, {}}));
}
