#include "formula/ShapeParser.h"

#include "formula/FormulaAdjuster.h"
#include "platform/ParallelFor.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

namespace {

using Key = DependencyGraph::Key;
constexpr size_t kRecentShapes = ShapeParser::kRecentShapes;
// Formulas of one column parsed as one piece, on one thread.
constexpr size_t kParsePiece = 4096;

// A hash of a formula's text without its digits: equal for every formula of
// one shape down a column.
size_t skeletonOf(const QString& text) {
    size_t h = 0;
    for (const QChar ch : text) {
        if (ch < u'0' || ch > u'9')
            h = h * 131 + ch.unicode();
    }
    return h;
}

// One of the last few shapes met, with its text's skeleton: down one
// column only row numbers change, so a text whose skeleton differs is no
// shape of the form, which then need not be compared (nor tokenized).
// The tokenized text that compares is kept here, not in the form: a
// column of formulas that all differ would otherwise keep one per cell.
struct Shape {
    const ParsedFormulaPtr* form = nullptr;
    size_t skeleton = 0;
    std::optional<FormulaAdjuster> adjuster;

    bool gives(const QString& text, size_t textSkeleton, int row, int col) {
        if (!form || skeleton != textSkeleton)
            return false;
        const ParsedFormula& known = **form;
        if (!adjuster)
            adjuster.emplace(known.textAt(known.anchorRow(), known.anchorCol()));
        return adjuster->shiftedEquals(row - known.anchorRow(), col - known.anchorCol(), text);
    }
};

} // namespace

// A column is read in pieces, on every core (every form's slot exists
// already, so no thread allocates one); where a piece begins with shapes the
// piece above it ended with, it takes their forms, so a filled column still
// holds one.
std::vector<ParsedFormulaPtr> ShapeParser::parse(const std::vector<Key>& formulas) const {
    std::vector<ParsedFormulaPtr> forms(formulas.size());
    std::vector<std::vector<quint32>> byColumn;
    std::vector<quint32> counts;
    for (Key k : formulas) {
        const size_t col = size_t(DependencyGraph::colOf(k));
        if (col >= counts.size())
            counts.resize(col + 1, 0);
        ++counts[col];
    }
    byColumn.resize(counts.size());
    for (size_t col = 0; col < counts.size(); ++col)
        byColumn[col].reserve(counts[col]);
    for (size_t i = 0; i < formulas.size(); ++i)
        byColumn[size_t(DependencyGraph::colOf(formulas[i]))].push_back(quint32(i));
    std::erase_if(byColumn, [](const std::vector<quint32>& c) { return c.empty(); });
    // A run of one column's formulas (indexes into `formulas`).
    using Piece = std::span<const quint32>;
    std::vector<Piece> pieces;
    for (const std::vector<quint32>& column : byColumn) {
        for (size_t b = 0; b < column.size(); b += kParsePiece)
            pieces.push_back(Piece(column).subspan(b, std::min(kParsePiece, column.size() - b)));
    }
    const auto readPieces = [&](qsizetype begin, qsizetype end) {
        for (qsizetype p = begin; p < end; ++p) {
            // The last few shapes of the piece, most recent first: a column
            // of one shape interrupted every few rows by another (a lookup
            // every 50th row) parses each shape once, not again after each
            // interruption.
            std::array<Shape, kRecentShapes> recent{};
            for (quint32 i : pieces[size_t(p)]) {
                const Key k = formulas[i];
                const int row = DependencyGraph::rowOf(k), col = DependencyGraph::colOf(k);
                const QString text = m_cells.cellAt(row, col).formula();
                const size_t skeleton = skeletonOf(text);
                const auto same = std::find_if(recent.begin(), recent.end(),
                                               [&](Shape& shape) { return shape.gives(text, skeleton, row, col); });
                if (same != recent.end()) {
                    forms[i] = *same->form;
                    std::rotate(recent.begin(), same, same + 1);
                    continue;
                }
                forms[i] = ParsedFormula::parse(text, row, col);
                std::rotate(recent.begin(), recent.end() - 1, recent.end());
                recent.front() = Shape{&forms[i], skeleton, std::nullopt};
            }
        }
    };
    if (m_parallel)
        ParallelFor::run(qsizetype(pieces.size()), 1, readPieces);
    else
        readPieces(0, qsizetype(pieces.size()));
    // A piece's first new shapes that the piece above ended with take that
    // piece's forms, as one reading of the whole column would have given.
    for (size_t p = 1; p < pieces.size(); ++p) {
        const Piece above = pieces[p - 1], piece = pieces[p];
        if (DependencyGraph::colOf(formulas[above.front()]) != DependencyGraph::colOf(formulas[piece.front()]))
            continue;
        std::array<Shape, kRecentShapes> ended{};
        size_t endedCount = 0;
        for (auto it = above.rbegin(); it != above.rend() && endedCount < kRecentShapes; ++it) {
            const ParsedFormulaPtr& form = forms[*it];
            const auto last = ended.begin() + qsizetype(endedCount);
            if (std::none_of(ended.begin(), last, [&](const Shape& s) { return *s.form == form; }))
                ended[endedCount++] = Shape{&form, skeletonOf(form->textAt(form->anchorRow(), form->anchorCol())), {}};
        }
        // The piece's own forms, each with the form it becomes (or none).
        std::vector<std::pair<const ParsedFormula*, ParsedFormulaPtr>> taken;
        size_t ownShapes = 0;
        for (quint32 i : piece) {
            if (ownShapes >= kRecentShapes || taken.size() >= 2 * kRecentShapes)
                break;
            const ParsedFormula* own = forms[i].get();
            if (std::any_of(taken.begin(), taken.end(), [&](const auto& t) { return t.first == own; }))
                continue;
            const Key k = formulas[i];
            const int row = DependencyGraph::rowOf(k), col = DependencyGraph::colOf(k);
            const QString text = m_cells.cellAt(row, col).formula();
            const size_t skeleton = skeletonOf(text);
            const auto same = std::find_if(ended.begin(), ended.begin() + qsizetype(endedCount),
                                           [&](Shape& shape) { return shape.gives(text, skeleton, row, col); });
            if (same == ended.begin() + qsizetype(endedCount)) {
                taken.emplace_back(own, ParsedFormulaPtr());
                ++ownShapes;
            } else {
                taken.emplace_back(own, *same->form);
            }
        }
        std::erase_if(taken, [](const auto& t) { return !t.second; });
        if (taken.empty())
            continue;
        for (quint32 i : piece) {
            const auto to = std::find_if(taken.begin(), taken.end(),
                                         [&](const auto& t) { return t.first == forms[i].get(); });
            if (to != taken.end())
                forms[i] = to->second;
        }
    }
    return forms;
}
