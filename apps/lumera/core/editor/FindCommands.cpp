#include "editor/FindCommands.h"

#include "editor/DocumentBinding.h"
#include "editor/EditorContext.h"
#include "editor/EditorState.h"
#include "editor/ShownCells.h"
#include "platform/ParallelFor.h"
#include "editor/ValueCommands.h"

#include <QObject>
#include <QRect>
#include <vector>

namespace {

struct Matcher {
    QString needle;
    bool matchCase;
    bool entireCell;

    Matcher(const QString& text, bool matchCase, bool entireCell)
        : needle(fold(text, matchCase)), matchCase(matchCase), entireCell(entireCell) {}

    static QString fold(const QString& text, bool matchCase) {
        const QString nfc = text.normalized(QString::NormalizationForm_C);
        return matchCase ? nfc : nfc.toCaseFolded();
    }
    bool matches(const QString& text) const {
        if (text.isEmpty())
            return false;
        // ASCII is in NFC already and folds a character at a time, so it is
        // compared in place: most cells cost no copy.
        if (isAscii(text)) {
            if (matchCase)
                return entireCell ? text == needle : text.contains(needle);
            return entireCell ? text.size() == needle.size() && foldedAt(text, 0) : containsFolded(text);
        }
        const QString hay = fold(text, matchCase);
        return entireCell ? hay == needle : hay.contains(needle);
    }

    static bool isAscii(QStringView text) {
        for (const QChar c : text)
            if (c.unicode() >= 0x80)
                return false;
        return true;
    }
    static char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }
    // Whether the folded needle stands at `from` in ASCII `hay`.
    bool foldedAt(QStringView hay, qsizetype from) const {
        const char16_t* h = reinterpret_cast<const char16_t*>(hay.data()) + from;
        const char16_t* n = reinterpret_cast<const char16_t*>(needle.data());
        for (qsizetype i = 0; i < needle.size(); ++i)
            if (lower(h[i]) != n[i])
                return false;
        return true;
    }
    bool containsFolded(QStringView hay) const {
        const qsizetype last = hay.size() - needle.size();
        if (last < 0)
            return false;
        const char16_t first = needle.front().unicode();
        const char16_t* h = reinterpret_cast<const char16_t*>(hay.data());
        for (qsizetype i = 0; i <= last; ++i)
            if (lower(h[i]) == first && foldedAt(hay, i))
                return true;
        return false;
    }
};

Matcher matcherOf(const FindState& find) {
    return Matcher(find.findText(), find.findMatchCase(), find.findMatchEntireCell());
}

bool searchesFormula(const Cell& cell, bool searchFormulas) {
    return searchFormulas && cell.hasFormula() && !cell.formula().isEmpty();
}

QString searchedText(const Cell& cell, bool searchFormulas) {
    return searchesFormula(cell, searchFormulas) ? cell.formula() : cell.displayValue();
}

} // namespace

FindCommands::FindCommands(const std::shared_ptr<EditorContext>& context) : m_context(context), m_access(*context) {
    // The matches follow every change of the document (a commit, an undo) and
    // the switch to another sheet, while there are matches or the bar is shown.
    QObject::connect(&context->binding, &DocumentBinding::changed, &context->state, [this] { refreshMatches(); });
    context->state.selection.activeSheetIndex.onChange(&context->state, [this] { refreshMatches(); });
}

QList<CellAddress> FindCommands::search() const {
    QList<CellAddress> matches;
    const FindState& find = m_context->state.find;
    if (find.findText().isEmpty() || !m_access.hasActiveSheet())
        return matches;
    const Matcher matcher = matcherOf(find);
    const bool formulas = find.findSearchFormulas();
    // Bands of rows are searched side by side and joined in row order.
    const Sheet& sheet = m_access.activeSheet();
    const QRect scope = find.findScope();
    const int top = scope.isNull() ? 0 : std::max(0, scope.top());
    const int rows = scope.isNull() ? sheet.rowCount() : std::min(sheet.rowCount(), scope.bottom() + 1);
    const int left = scope.isNull() ? 0 : std::max(0, scope.left());
    const int right = scope.isNull() ? sheet.columnCount() - 1 : std::min(sheet.columnCount() - 1, scope.right());
    if (top >= rows || left > right)
        return matches;
    constexpr int kBand = 2048;
    std::vector<QList<CellAddress>> bands((rows - top + kBand - 1) / kBand);
    ParallelFor::run(qsizetype(bands.size()), 4, [&](qsizetype begin, qsizetype end) {
        for (qsizetype band = begin; band < end; ++band) {
            const int first = top + int(band) * kBand;
            sheet.forEachStoredCellIn(first, left, std::min(rows, first + kBand) - 1, right,
                                      [&](int row, int col, const Cell& cell) {
                                          if (matcher.matches(searchedText(cell, formulas)))
                                              bands[band].append(CellAddress{col, row});
                                      });
        }
    });
    // Cells the user cannot see (rows a filter hides, hidden columns) are
    // neither shown as matches nor replaced.
    const ShownCells shown(*m_context);
    for (const QList<CellAddress>& band : bands)
        for (const CellAddress& at : band)
            if (shown.allShown() || (shown.row(at.row) && shown.column(at.col)))
                matches.append(at);
    return matches;
}

void FindCommands::performFind() {
    // A search moves to its match: the entry being typed ends first.
    if (!ValueCommands(m_context).endEntry())
        return;
    const auto action = m_context->state.action();
    FindState& find = m_context->state.find;
    takeScope();
    if (find.findText().isEmpty()) {
        find.findMatches = QList<CellAddress>();
        return;
    }
    const QList<CellAddress> matches = search();
    find.findMatches = matches;
    find.findMatchIndex = 0;
    if (!matches.isEmpty())
        select(matches.first());
}

void FindCommands::takeScope() {
    // Several cells selected: the search keeps to them, and goes on doing so
    // while the current cell is a match inside them; one cell elsewhere
    // searches the whole sheet.
    FindState& find = m_context->state.find;
    if (const std::optional<SelectionRange> range = m_access.selectionRange();
        range && (range->minRow < range->maxRow || range->minCol < range->maxCol)) {
        find.findScope = QRect(QPoint(range->minCol, range->minRow), QPoint(range->maxCol, range->maxRow));
    } else if (const OptionalAddress cell = m_context->state.selection.selectedCell();
               !cell || !find.findScope().contains(QPoint(cell->col, cell->row))) {
        find.findScope = QRect();
    }
}

void FindCommands::select(const CellAddress& match) {
    // The match becomes the current cell, scrolled into view. The range
    // searched stays selected around it; else the match is selected alone.
    SelectionState& selection = m_context->state.selection;
    const QRect scope = m_context->state.find.findScope();
    const OptionalAddress anchor = selection.anchor();
    const OptionalAddress end = selection.selectionEnd();
    if (!scope.isNull() && anchor && end && cellSpan(*anchor, *end) == scope) {
        selection.selectInside(*anchor, *end, match);
    } else {
        selection.selectedCell = match;
        selection.selectionEnd = std::nullopt;
    }
    selection.reveals = selection.reveals() + 1;
}

void FindCommands::refreshMatches() {
    FindState& find = m_context->state.find;
    if (find.findText().isEmpty() || (find.findMatches().isEmpty() && !find.showFindBar()))
        return;
    const auto action = m_context->state.action();
    const QList<CellAddress> previous = find.findMatches();
    const int index = find.findMatchIndex();
    const QList<CellAddress> matches = search();
    find.findMatches = matches;
    // The current match stays current while it still matches; else the
    // index stays where it was, within the new list.
    const qsizetype kept = index >= 0 && index < previous.size() ? matches.indexOf(previous[index]) : -1;
    if (kept >= 0)
        find.findMatchIndex = int(kept);
    else if (index >= matches.size())
        find.findMatchIndex = 0;
}

void FindCommands::step(int delta) {
    FindState& find = m_context->state.find;
    const int count = int(find.findMatches().size());
    if (count == 0 || !ValueCommands(m_context).endEntry())
        return;
    const auto action = m_context->state.action();
    const int index = ((find.findMatchIndex() + delta) % count + count) % count;
    find.findMatchIndex = index;
    select(find.findMatches()[index]);
}

void FindCommands::findNext() {
    step(1);
}

void FindCommands::findPrevious() {
    step(-1);
}

std::optional<QString> FindCommands::replacement(const Cell& cell) const {
    const FindState& find = m_context->state.find;
    const bool formulas = find.findSearchFormulas();
    // The cell may have changed since the search: check it again.
    if (!matcherOf(find).matches(searchedText(cell, formulas)))
        return std::nullopt;
    if (cell.hasFormula() && !searchesFormula(cell, formulas))
        return std::nullopt;
    const Qt::CaseSensitivity cs = find.findMatchCase() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QString needle = find.findText().normalized(QString::NormalizationForm_C);
    QString text = searchedText(cell, formulas).normalized(QString::NormalizationForm_C);
    text.replace(needle, find.replaceText(), cs);
    return searchesFormula(cell, formulas) ? QStringLiteral("=") + text : text;
}

void FindCommands::replaceCurrentMatch() {
    const FindState& find = m_context->state.find;
    const QList<CellAddress> matches = find.findMatches();
    const int index = find.findMatchIndex();
    if (matches.isEmpty() || index < 0 || index >= matches.size() || !ValueCommands(m_context).endEntry())
        return;
    const auto action = m_context->state.action();
    if (const auto text = replacement(m_access.cellAt(matches[index])))
        ValueCommands(m_context).enterValues({{matches[index], *text}}, QStringLiteral("Replace"));
    performFind();
}

int FindCommands::replaceAllMatches() {
    if (!ValueCommands(m_context).endEntry())
        return 0;
    const auto action = m_context->state.action();
    // The cells of the selection as it is now (or the whole sheet).
    takeScope();
    const QList<CellAddress> matches = search();
    if (matches.isEmpty()) {
        m_context->state.find.findMatches = matches;
        return 0;
    }
    QList<CellText> texts;
    texts.reserve(matches.size());
    for (const CellAddress& at : matches) {
        if (const auto text = replacement(m_access.cellAt(at)))
            texts.append(CellText{at, *text});
    }
    // Every cell replaced in counts, also one whose text comes out as it was
    // ("east" replaced by "East" in "East").
    int replaced = 0;
    if (!texts.isEmpty() && ValueCommands(m_context).enterValues(texts, QStringLiteral("Replace All")))
        replaced = int(texts.size());
    performFind();
    return replaced;
}
