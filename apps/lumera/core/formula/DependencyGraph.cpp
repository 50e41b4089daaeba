#include "DependencyGraph.h"

#include <algorithm>

namespace {

using Key = DependencyGraph::Key;
// Evaluation-order nodes: formula cells, and areas tagged with the top bit.
constexpr Key kAreaTag = Key(1) << 63;
bool isAreaNode(Key n) {
    return n & kAreaTag;
}

template <typename T> void sortUnique(QList<T>& list) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

} // namespace

void DependencyGraph::clear() {
    *this = DependencyGraph();
}

void DependencyGraph::addFormulaCell(Key cell) {
    m_formulaRows[colOf(cell)].push_back(rowOf(cell));
    m_unsortedColumns.insert(colOf(cell));
}

void DependencyGraph::removeFormulaCell(Key cell) {
    auto it = m_formulaRows.find(colOf(cell));
    if (it == m_formulaRows.end())
        return;
    auto pos = std::find(it->begin(), it->end(), rowOf(cell));
    if (pos != it->end())
        it->erase(pos);
    if (it->empty())
        m_formulaRows.erase(it);
}

void DependencyGraph::detach(Key formula) {
    auto it = m_formulas.find(formula);
    if (it == m_formulas.end())
        return;
    for (Key p : it->cells) {
        auto deps = m_cellDependents.find(p);
        if (deps == m_cellDependents.end())
            continue;
        deps->removeOne(formula);
        if (deps->isEmpty())
            m_cellDependents.erase(deps);
    }
    for (int id : it->areaIds)
        releaseArea(id, formula);
    it->cells.clear();
    it->areaIds.clear();
}

void DependencyGraph::setPrecedents(Key formula, const QList<Key>& cells, const QList<Area>& areas) {
    if (m_formulas.contains(formula))
        detach(formula);
    else
        addFormulaCell(formula);
    Formula entry;
    entry.cells = cells;
    sortUnique(entry.cells);
    for (Key p : entry.cells)
        m_cellDependents[p].append(formula);
    for (const Area& area : areas) {
        const int id = areaId(area);
        if (entry.areaIds.contains(id))
            continue;
        entry.areaIds.append(id);
        m_areas[size_t(id)].users.append(formula);
    }
    m_formulas.insert(formula, std::move(entry));
}

void DependencyGraph::removeFormula(Key cell) {
    if (!m_formulas.contains(cell))
        return;
    detach(cell);
    m_formulas.remove(cell);
    removeFormulaCell(cell);
    removeClaim(cell);
}

int DependencyGraph::areaId(const Area& area) {
    if (auto it = m_areaIds.find(area); it != m_areaIds.end())
        return *it;
    int id;
    if (!m_freeAreaIds.empty()) {
        id = m_freeAreaIds.back();
        m_freeAreaIds.pop_back();
        m_areas[size_t(id)] = AreaRecord{area, {}};
    } else {
        id = int(m_areas.size());
        m_areas.push_back(AreaRecord{area, {}});
    }
    m_areaIds.insert(area, id);
    for (int b = area.left / kBlockWidth; b <= area.right / kBlockWidth; ++b) {
        Block& block = m_blocks[b];
        block.ids.push_back(id);
        block.dirty = true;
    }
    return id;
}

void DependencyGraph::releaseArea(int id, Key user) {
    AreaRecord& record = m_areas[size_t(id)];
    record.users.removeOne(user);
    if (!record.users.isEmpty())
        return;
    m_areaIds.remove(record.area);
    for (int b = record.area.left / kBlockWidth; b <= record.area.right / kBlockWidth; ++b) {
        if (auto it = m_blocks.find(b); it != m_blocks.end())
            it->dirty = true;
    }
    m_freeAreaIds.push_back(id);
}

void DependencyGraph::rebuild(int blockIndex, Block& block) const {
    // Keep the live areas that still reach this block (ids are reused).
    std::vector<int> live;
    for (int id : block.ids) {
        const AreaRecord& r = m_areas[size_t(id)];
        if (r.users.isEmpty())
            continue;
        if (r.area.right / kBlockWidth < blockIndex || r.area.left / kBlockWidth > blockIndex)
            continue;
        live.push_back(id);
    }
    std::sort(live.begin(), live.end());
    live.erase(std::unique(live.begin(), live.end()), live.end());
    block.ids = live;
    std::sort(live.begin(), live.end(),
              [this](int a, int b) { return m_areas[size_t(a)].area.top < m_areas[size_t(b)].area.top; });
    block.byTop = std::move(live);
    const size_t n = block.byTop.size();
    size_t size = 1;
    while (size < n)
        size <<= 1;
    block.maxBottom.assign(2 * size, -1);
    for (size_t i = 0; i < n; ++i)
        block.maxBottom[size + i] = m_areas[size_t(block.byTop[i])].area.bottom;
    for (size_t i = size - 1; i >= 1; --i)
        block.maxBottom[i] = std::max(block.maxBottom[2 * i], block.maxBottom[2 * i + 1]);
    block.dirty = false;
}

template <typename F> void DependencyGraph::forAreasCovering(int col, int row, F&& fn) const {
    auto it = m_blocks.find(col / kBlockWidth);
    if (it == m_blocks.end())
        return;
    Block& block = *it;
    if (block.dirty)
        rebuild(it.key(), block);
    const size_t n = block.byTop.size();
    if (n == 0)
        return;
    // Areas with top <= row form a prefix; descend only where some bottom >= row.
    const auto firstAfter =
        std::upper_bound(block.byTop.begin(), block.byTop.end(), row,
                         [this](int r, int id) { return r < m_areas[size_t(id)].area.top; });
    const size_t prefix = size_t(firstAfter - block.byTop.begin());
    if (prefix == 0)
        return;
    const size_t size = block.maxBottom.size() / 2;
    struct Node {
        size_t index, lo, hi;
    };
    std::vector<Node> stack{{1, 0, size}};
    while (!stack.empty()) {
        const Node node = stack.back();
        stack.pop_back();
        if (node.lo >= prefix || block.maxBottom[node.index] < row)
            continue;
        if (node.hi - node.lo == 1) {
            const int id = block.byTop[node.lo];
            if (m_areas[size_t(id)].area.contains(col, row))
                fn(id);
            continue;
        }
        const size_t mid = (node.lo + node.hi) / 2;
        stack.push_back({2 * node.index + 1, mid, node.hi});
        stack.push_back({2 * node.index, node.lo, mid});
    }
}

void DependencyGraph::formulasIn(const Area& area, std::vector<Key>& out) const {
    const auto collect = [&](int col, std::vector<int>& rows) {
        if (m_unsortedColumns.remove(col))
            std::sort(rows.begin(), rows.end());
        auto lo = std::lower_bound(rows.begin(), rows.end(), area.top);
        auto hi = std::upper_bound(lo, rows.end(), area.bottom);
        for (auto r = lo; r != hi; ++r)
            out.push_back(key(col, *r));
    };
    if (qint64(area.right) - area.left + 1 <= m_formulaRows.size()) {
        for (int col = area.left; col <= area.right; ++col) {
            if (auto it = m_formulaRows.find(col); it != m_formulaRows.end())
                collect(col, *it);
        }
    } else {
        for (auto it = m_formulaRows.begin(); it != m_formulaRows.end(); ++it) {
            if (it.key() >= area.left && it.key() <= area.right)
                collect(it.key(), *it);
        }
    }
}

void DependencyGraph::setClaim(Key origin, const Area& area) {
    m_claims.insert(origin, area);
}

void DependencyGraph::removeClaim(Key origin) {
    m_claims.remove(origin);
}

std::optional<DependencyGraph::Area> DependencyGraph::claim(Key origin) const {
    auto it = m_claims.find(origin);
    if (it == m_claims.end())
        return std::nullopt;
    return *it;
}

QList<Key> DependencyGraph::claimsCovering(Key cell) const {
    QList<Key> out;
    for (auto it = m_claims.begin(); it != m_claims.end(); ++it) {
        if (it.key() != cell && it->contains(colOf(cell), rowOf(cell)))
            out.append(it.key());
    }
    return out;
}

QList<Key> DependencyGraph::claimsMeeting(const Area& area) const {
    QList<Key> out;
    for (auto it = m_claims.begin(); it != m_claims.end(); ++it) {
        if (it->intersects(area))
            out.append(it.key());
    }
    return out;
}

QList<Key> DependencyGraph::dependents(Key cell) const {
    QList<Key> out = m_cellDependents.value(cell);
    forAreasCovering(colOf(cell), rowOf(cell), [&](int id) { out += m_areas[size_t(id)].users; });
    if (auto claimed = m_claims.find(cell); claimed != m_claims.end()) {
        const Area area = *claimed;
        // Readers of the claimed cells, one by one when the area is smaller
        // than the table of read cells, else by scanning that table.
        if (qint64(area.right - area.left + 1) * (area.bottom - area.top + 1) <= m_cellDependents.size()) {
            for (int c = area.left; c <= area.right; ++c)
                for (int r = area.top; r <= area.bottom; ++r)
                    if (key(c, r) != cell)
                        out += m_cellDependents.value(key(c, r));
        } else {
            for (auto it = m_cellDependents.begin(); it != m_cellDependents.end(); ++it)
                if (it.key() != cell && area.contains(colOf(it.key()), rowOf(it.key())))
                    out += *it;
        }
        for (size_t id = 0; id < m_areas.size(); ++id) {
            if (!m_areas[id].users.isEmpty() && m_areas[id].area.intersects(area))
                out += m_areas[id].users;
        }
    }
    sortUnique(out);
    return out;
}

QList<Key> DependencyGraph::reachableFrom(const QList<Key>& starts) const {
    QSet<Key> seen;
    QList<Key> out;
    QList<Key> queue;
    for (Key s : starts) {
        if (!seen.contains(s)) {
            seen.insert(s);
            out.append(s);
            queue.append(s);
        }
    }
    for (qsizetype i = 0; i < queue.size(); ++i) {
        for (Key d : dependents(queue[i])) {
            if (seen.contains(d))
                continue;
            seen.insert(d);
            out.append(d);
            queue.append(d);
        }
    }
    return out;
}

DependencyGraph::Order DependencyGraph::evaluationOrder() const {
    QList<Key> roots = m_formulas.keys();
    std::sort(roots.begin(), roots.end());
    return order(roots, nullptr, {});
}

DependencyGraph::Order DependencyGraph::evaluationOrder(const QList<Key>& subset,
                                                        const QSet<Key>& knownCircular) const {
    QSet<Key> members;
    QList<Key> roots;
    for (Key k : subset) {
        if (m_formulas.contains(k) && !members.contains(k)) {
            members.insert(k);
            roots.append(k);
        }
    }
    std::sort(roots.begin(), roots.end());
    return order(roots, &members, knownCircular);
}

// Tarjan's strongly connected components over precedents, without recursion.
// A component is emitted after every component it names, which is the
// evaluation order; a component with a cycle, or naming a circular one, is
// circular.
DependencyGraph::Order DependencyGraph::order(const QList<Key>& roots, const QSet<Key>* subset,
                                              const QSet<Key>& knownCircular) const {
    struct State {
        int index = 0;
        int low = 0;
        bool onStack = false;
        bool selfLoop = false;
        bool behind = false;
        bool circular = false;
    };
    struct Frame {
        Key node;
        std::vector<Key> precedents;
        size_t next = 0;
    };
    Order result;
    QHash<Key, State> states;
    states.reserve(roots.size() * 2);
    std::vector<Key> sccStack;
    std::vector<Frame> frames;
    int counter = 0;

    const auto precedentsOf = [&](Key node) {
        std::vector<Key> out;
        if (isAreaNode(node)) {
            const Area& area = m_areas[size_t(node & ~kAreaTag)].area;
            formulasIn(area, out);
            for (auto it = m_claims.begin(); it != m_claims.end(); ++it)
                if (it->intersects(area))
                    out.push_back(it.key());
            return out;
        }
        const Formula& f = m_formulas[node];
        for (Key p : f.cells) {
            if (m_formulas.contains(p))
                out.push_back(p);
            if (!m_claims.isEmpty())
                for (Key origin : claimsCovering(p))
                    out.push_back(origin);
        }
        for (int id : f.areaIds)
            out.push_back(Key(id) | kAreaTag);
        return out;
    };
    const auto push = [&](Key node) {
        State& s = states[node];
        s.index = s.low = counter++;
        s.onStack = true;
        sccStack.push_back(node);
        frames.push_back(Frame{node, precedentsOf(node), 0});
    };

    for (Key root : roots) {
        if (states.contains(root))
            continue;
        push(root);
        while (!frames.empty()) {
            Frame& frame = frames.back();
            const Key v = frame.node;
            if (frame.next < frame.precedents.size()) {
                const Key w = frame.precedents[frame.next++];
                if (!isAreaNode(w) && subset && !subset->contains(w)) {
                    if (knownCircular.contains(w))
                        states[v].behind = true;
                    continue;
                }
                auto it = states.constFind(w);
                if (it == states.constEnd()) {
                    push(w);
                    continue;
                }
                const State ws = *it;
                State& vs = states[v];
                if (ws.onStack) {
                    vs.low = std::min(vs.low, ws.index);
                    if (w == v)
                        vs.selfLoop = true;
                } else if (ws.circular) {
                    vs.behind = true;
                }
                continue;
            }
            const State vs = states.value(v);
            if (vs.low == vs.index) {
                std::vector<Key> members;
                bool behind = false;
                for (;;) {
                    const Key m = sccStack.back();
                    sccStack.pop_back();
                    members.push_back(m);
                    behind = behind || states[m].behind;
                    if (m == v)
                        break;
                }
                const bool circular = members.size() > 1 || vs.selfLoop || behind;
                for (Key m : members) {
                    State& ms = states[m];
                    ms.onStack = false;
                    ms.circular = circular;
                    if (isAreaNode(m))
                        continue;
                    if (circular)
                        result.circular.insert(m);
                    else
                        result.ordered.append(m);
                }
            }
            frames.pop_back();
            if (!frames.empty()) {
                const State done = states.value(v);
                State& parent = states[frames.back().node];
                if (done.onStack)
                    parent.low = std::min(parent.low, done.low);
                else if (done.circular)
                    parent.behind = true;
            }
        }
    }
    return result;
}
