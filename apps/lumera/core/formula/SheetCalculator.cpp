#include "formula/SheetCalculator.h"

#include "formula/EvaluationBudget.h"
#include "formula/FormulaAdjuster.h"
#include "formula/FormulaEvaluator.h"
#include "formula/FormulaParser.h"
#include "formula/ShapeParser.h"
#include "formula/functions/FunctionArgs.h"
#include "formula/functions/FunctionLibrary.h"
#include "platform/ParallelFor.h"

#include <QElapsedTimer>
#include <algorithm>
#include <array>
#include <span>
#include <tuple>
#include <utility>


namespace {

constexpr int kMaxClaimRounds = 4;
// Cells of one level evaluated at once before their results are written.
constexpr qsizetype kEvaluationBatch = 1 << 16;
// A level of slow formulas goes in smaller batches, each of about the time
// given, so a window showing a long recalculation paints between them.
constexpr qsizetype kSmallestEvaluationBatch = 1 << 11;
constexpr qint64 kEvaluationBatchMs = 100;
// Forms remembered as recently met (a row crosses several columns).
constexpr size_t kRecentShapes = ShapeParser::kRecentShapes;
// Ranges a formula computing its references keeps apart as its reads; past
// them the ranges of each sheet are kept as the one block holding them all.
constexpr size_t kMaxComputedReads = 4096;
// What is left of each cell of a level evaluated on several threads: nothing
// done yet (a volatile formula, evaluated at its place), set aside (no room
// in the pool of what formulas may hold, evaluated alone at its place), its
// result to write, or written already, changing what the cell showed or not.
enum : char { kPending, kSetAside, kEvaluated, kWritten, kWrittenUnchanged };

bool isComputed(char state) {
    return state == kEvaluated || state == kWritten || state == kWrittenUnchanged;
}

// Counts the formulas a thread computes while a level is evaluated on several
// threads, a few at a time, for the window's count; on the calling thread it
// also lets the window hear the user between formulas.
class AsideCount {
public:
    AsideCount(CalculationProgress* progress, const std::function<void()>* poll)
        : m_progress(progress), m_poll(poll) {}
    ~AsideCount() { flush(); }
    AsideCount(const AsideCount&) = delete;
    AsideCount& operator=(const AsideCount&) = delete;
    void one() {
        if (++m_count == kEvery)
            flush();
    }

private:
    static constexpr qint64 kEvery = 16;
    void flush() {
        if (m_progress && m_count > 0)
            m_progress->countAside(m_count);
        m_count = 0;
        if (m_poll)
            (*m_poll)();
    }
    CalculationProgress* m_progress;
    const std::function<void()>* m_poll;
    qint64 m_count = 0;
};

// The cells of a form one thread set aside in a batch are likely to be set
// aside too: the thread sets them aside untried, trying one again after 1,
// 2, 4, ... of them, and forgets the form once one fits. Only which cells are
// evaluated alone depends on it, never a value.
class SetAsideForms {
public:
    explicit SetAsideForms(quint64 batch) {
        if (t_batch != batch) {
            t_batch = batch;
            t_forms = {};
        }
    }
    bool untried(const void* form) {
        Form* f = find(form);
        if (!f || f->untried == 0)
            return false;
        --f->untried;
        return true;
    }
    void note(const void* form, bool setAside) {
        Form* f = find(form);
        if (!setAside) {
            if (f)
                *f = {};
            return;
        }
        if (!f) {
            f = &t_forms[t_next++ % t_forms.size()];
            *f = {form, 0, 0};
        }
        f->run = std::min<qint64>(std::max<qint64>(f->run * 2, 1), kMostUntried);
        f->untried = f->run;
    }

private:
    static constexpr qint64 kMostUntried = 1024;
    struct Form {
        const void* form = nullptr;
        qint64 run = 0;     // the last number left untried
        qint64 untried = 0; // still to leave untried
    };
    Form* find(const void* form) {
        for (Form& f : t_forms) {
            if (f.form == form)
                return &f;
        }
        return nullptr;
    }
    static thread_local quint64 t_batch;
    static thread_local std::array<Form, 4> t_forms;
    static thread_local size_t t_next;
};
thread_local quint64 SetAsideForms::t_batch = 0;
thread_local std::array<SetAsideForms::Form, 4> SetAsideForms::t_forms{};
thread_local size_t SetAsideForms::t_next = 0;

// One part of a reference read `shift` away from where it was written, as
// CellRef::shifted() moves it: -1 off the sheet.
int shiftedPart(int written, bool absolute, int shift, int limit) {
    if (absolute || shift == 0)
        return written;
    const qint64 v = qint64(written) + shift;
    return v < 0 || v >= limit ? -1 : int(v);
}

// A reference written as the argument of ROW, COLUMN, ROWS or COLUMNS is no
// precedent (=ROWS($A$2:A2) in A2 is no cycle).
bool readsOnlyPlace(const FormulaNode& call) {
    return call.kind() == FormulaNode::Kind::FunctionCall && call.function() &&
           FunctionArgs::readsOnlyPlace(call.name());
}
// A function Lumera lacks is #NAME? without reading its arguments: they are
// no precedents (CELL("width",A:A) in column A is no cycle). LAMBDA is read by
// the function it is given to.
bool readsNoArguments(const FormulaNode& call) {
    return call.kind() == FormulaNode::Kind::FunctionCall && !call.args().empty() && !call.function() &&
           call.name() != u"LAMBDA";
}
bool isWrittenReference(const FormulaNode& arg) {
    return arg.kind() == FormulaNode::Kind::CellRef || arg.kind() == FormulaNode::Kind::Range;
}

// Whether a formula gives one value whatever it reads: values, cells and
// operators over them, and aggregates of anything. Such a formula on a cycle
// claims no area, so it need not be evaluated to learn one (a running total
// down a long column behind a cycle is only marked).
bool givesOneValue(const FormulaNode& node) {
    switch (node.kind()) {
    case FormulaNode::Kind::Literal:
        return !node.value().isArray();
    case FormulaNode::Kind::CellRef:
        return true;
    case FormulaNode::Kind::UnaryOp:
    case FormulaNode::Kind::Percent:
        return givesOneValue(node.operand());
    case FormulaNode::Kind::BinaryOp:
        return givesOneValue(node.left()) && givesOneValue(node.right());
    case FormulaNode::Kind::Chain:
        return std::all_of(node.args().begin(), node.args().end(), givesOneValue);
    case FormulaNode::Kind::FunctionCall: {
        static const QSet<QString> aggregates = {
            QStringLiteral("SUM"),        QStringLiteral("COUNT"),   QStringLiteral("COUNTA"),
            QStringLiteral("COUNTBLANK"), QStringLiteral("AVERAGE"), QStringLiteral("MAX"),
            QStringLiteral("MIN"),        QStringLiteral("PRODUCT"), QStringLiteral("SUMPRODUCT"),
            QStringLiteral("AND"),        QStringLiteral("OR")};
        return node.function() && !node.isBareName() && aggregates.contains(node.name());
    }
    default:
        return false;
    }
}

} // namespace

SheetCalculator::SheetCalculator(Sheet sheet) : m_cells(std::move(sheet)) {}

void SheetCalculator::setWorkbook(const QList<Sheet>& sheets, const QString& currentSheetName,
                                  const QList<NamedRange>& names) {
    setWorkbook(sheets, currentSheetName, names, indexOf(sheets));
}

void SheetCalculator::setWorkbook(const QList<Sheet>& sheets, const QString& currentSheetName,
                                  const QList<NamedRange>& names, const SheetIndex& sheetIndex) {
    m_sheets = sheets;
    m_currentSheetName = currentSheetName;
    m_names = names;
    m_memo.clear();
    m_sheetIndex = sheetIndex;
    m_localReads.clear(); // which sheet is this one may have changed
}

SheetCalculator::SheetIndex SheetCalculator::indexOf(const QList<Sheet>& sheets) {
    SheetIndex index;
    index.reserve(sheets.size());
    for (int i = 0; i < sheets.size(); ++i) {
        const QString key = sheets[i].name.toLower();
        if (!index.contains(key))
            index.insert(key, i);
    }
    // Names as written find the same sheet without being lower-cased first.
    for (const Sheet& sheet : sheets)
        index.insert(sheet.name, index.value(sheet.name.toLower()));
    return index;
}

void SheetCalculator::setParallel(bool on, int minLevelSize) {
    m_parallel = on;
    m_minParallelLevel = std::max(1, minLevelSize);
}

void SheetCalculator::setSheet(Sheet sheet) {
    m_cells = std::move(sheet);
    m_memo.clear();
    m_calculated = false;
}

Sheet SheetCalculator::takeSheet() {
    m_memo.clear();
    m_calculated = false;
    return std::move(m_cells);
}

void SheetCalculator::setCell(int row, int col, const Cell& cell) {
    if (row < 0 || col < 0 || row >= kMaxRows || col >= kMaxColumns)
        return;
    growTo(row, col);
    m_cells.setCell(row, col, cell);
    m_memo.clear();
}

void SheetCalculator::growTo(int row, int col) {
    // Data kept for ranges reaching past the grid took those rows as blank.
    if (row >= m_cells.rowCount())
        m_memo.clear();
    // A grid grown from nothing gets the usual 26 columns.
    const int width = m_cells.columnCount() == 0 ? std::max(col + 1, 26) : col + 1;
    m_cells.ensureSize(row + 1, width);
}

Cell& SheetCalculator::cellAt(Key k) {
    Cell* cell = m_cells.cellPtr(DependencyGraph::rowOf(k), DependencyGraph::colOf(k));
    Q_ASSERT(cell);
    return *cell;
}

const Cell& SheetCalculator::cellAt(Key k) const {
    return m_cells.cellAt(DependencyGraph::rowOf(k), DependencyGraph::colOf(k));
}

// Cells of this sheet (named or not) go to the graph; cells of other sheets
// to the lists of readers of those sheets.
void SheetCalculator::collectPrecedents(const FormulaNode& node, int rowShift, int colShift) {
    switch (node.kind()) {
    case FormulaNode::Kind::CellRef: {
        const CellRef ref = node.ref().shifted(rowShift, colShift);
        if (ref.col < 0 || ref.row < 0)
            return;
        const Key k = DependencyGraph::key(ref.col, ref.row);
        if (!ref.hasSheet() || isThisSheet(ref.sheet))
            m_precedentCells.append(k);
        else
            m_externalCells.append({lowerSheetName(ref.sheet), k});
        return;
    }
    case FormulaNode::Kind::Range:
        if (const auto r = reach(node, rowShift, colShift))
            addPrecedentArea(*r);
        return;
    case FormulaNode::Kind::SheetSpan: {
        // The cells of every sheet between the two; both named sheets are
        // read even while missing, so that a sheet of that name, once added,
        // finds the formula among its readers.
        m_readsSheetSpan = true;
        const CellRange written{node.range().start.shifted(rowShift, colShift),
                                node.range().end.shifted(rowShift, colShift)};
        if (written.left() < 0 || written.top() < 0)
            return;
        QStringList sheets = sheetsBetween(written.start.sheet, written.end.sheet);
        if (sheets.isEmpty())
            sheets = QStringList{written.start.sheet, written.end.sheet};
        for (const QString& sheet : std::as_const(sheets))
            addPrecedentArea(CellRange{CellRef{written.left(), written.top(), sheet},
                                       CellRef{written.right(), written.bottom(), sheet}});
        return;
    }
    case FormulaNode::Kind::Intersection: {
        // Only the cells both sides name ("Price $2:$2" reads one cell of
        // Price, not the formula's own row); sides known only as the
        // formula runs are followed below.
        const auto a = reach(node.left(), rowShift, colShift);
        const auto b = a ? reach(node.right(), rowShift, colShift) : std::nullopt;
        if (!a || !b)
            break;
        const int left = std::max(a->left(), b->left()), right = std::min(a->right(), b->right());
        const int top = std::max(a->top(), b->top()), bottom = std::min(a->bottom(), b->bottom());
        const auto here = [this](const QString& sheet) { return sheet.isEmpty() || isThisSheet(sheet); };
        const bool oneSheet = here(a->sheet()) ? here(b->sheet()) : a->sheet().compare(b->sheet(), Qt::CaseInsensitive) == 0;
        const QString& sheet = a->sheet().isEmpty() ? b->sheet() : a->sheet();
        if (left <= right && top <= bottom && oneSheet)
            addPrecedentArea(CellRange{CellRef{left, top, sheet}, CellRef{right, bottom, sheet}});
        return;
    }
    case FormulaNode::Kind::RangeBetween:
        // The cells between the sides, whichever they turn out to be; the
        // sides' own arguments below.
        if (const auto r = reach(node, rowShift, colShift))
            addPrecedentArea(*r);
        break;
    case FormulaNode::Kind::FunctionCall:
        if (readsNoArguments(node))
            return;
        if (node.args().empty() && !node.function()) {
            // A name of another sheet ("Summary!Local") is found through
            // that sheet, whatever its formula reads: its reader reads the
            // sheet, so that renaming or deleting it attaches the reader again.
            if (const qsizetype bang = node.name().lastIndexOf(u'!'); bang > 0) {
                const QString sheet = node.name().left(bang);
                if (!isThisSheet(sheet))
                    m_externalCells.append({lowerSheetName(sheet), DependencyGraph::key(0, 0)});
            }
            // A defined name reads the cells of its range.
            if (const auto r = resolveNamedRange(node.name())) {
                if (r->left() >= 0 && r->top() >= 0)
                    addPrecedentArea(*r);
            } else if (auto formula = namedFormula(node.name());
                       formula && m_nameDepth < FormulaEvaluator::kMaxNameNesting &&
                       !m_namesFollowed.contains(node.name())) {
                // An expression name reads the cells its formula reads from
                // this cell, through as many names as the evaluation follows;
                // each name once per formula.
                m_namesFollowed.insert(node.name());
                if (const std::optional<NameBase> base = namedFormulaBase(node.name()))
                    formula = FormulaAdjuster::nameFormulaAt(*formula, *base, m_attachCol, m_attachRow);
                const ParseResult parsed = FormulaParser::parseFormula(*formula);
                ++m_nameDepth;
                if (parsed.ok()) {
                    m_attachComputes = m_attachComputes || ParsedFormula::computesReference(*parsed.tree());
                    collectPrecedents(*parsed.tree(), 0, 0);
                }
                --m_nameDepth;
            }
            return;
        }
        break;
    default:
        break;
    }
    const bool placeOnly = readsOnlyPlace(node);
    for (const FormulaNode& child : node.args()) {
        // So is a name of a range there.
        const bool namedRange = child.kind() == FormulaNode::Kind::FunctionCall && child.args().empty() &&
                                !child.function() && resolveNamedRange(child.name());
        if (!placeOnly || !(isWrittenReference(child) || namedRange))
            collectPrecedents(child, rowShift, colShift);
    }
}

void SheetCalculator::addPrecedentArea(const CellRange& r) {
    const DependencyGraph::Area area{r.left(), r.top(), r.right(), r.bottom()};
    if (!r.start.hasSheet() || isThisSheet(r.sheet()))
        m_precedentAreas.append(area);
    else
        m_externalAreas.append({lowerSheetName(r.sheet()), area});
}

std::optional<CellRange> SheetCalculator::reach(const FormulaNode& node, int rowShift, int colShift) const {
    switch (node.kind()) {
    case FormulaNode::Kind::CellRef:
    case FormulaNode::Kind::Range: {
        const CellRange r{node.range().start.shifted(rowShift, colShift), node.range().end.shifted(rowShift, colShift)};
        if (r.start.col < 0 || r.start.row < 0 || r.end.col < 0 || r.end.row < 0)
            return std::nullopt;
        return r;
    }
    case FormulaNode::Kind::RangeBetween: {
        const auto a = reach(node.left(), rowShift, colShift);
        const auto b = reach(node.right(), rowShift, colShift);
        if (!a || !b || a->sheet().compare(b->sheet(), Qt::CaseInsensitive) != 0)
            return std::nullopt;
        return CellRange{CellRef{std::min(a->left(), b->left()), std::min(a->top(), b->top()), a->sheet()},
                         CellRef{std::max(a->right(), b->right()), std::max(a->bottom(), b->bottom()), a->sheet()}};
    }
    case FormulaNode::Kind::FunctionCall:
        if (node.args().empty() && !node.function()) {
            const auto r = resolveNamedRange(node.name());
            return r && r->left() >= 0 && r->top() >= 0 ? r : std::nullopt;
        }
        if (node.name() == u"INDEX" && node.function() && !node.args().empty())
            return reach(node.args().front(), rowShift, colShift);
        if (node.function() && !node.args().empty() &&
            (node.name() == u"CHOOSE" || node.name() == u"IF" || node.name() == u"IFS" || node.name() == u"SWITCH")) {
            // Whichever argument it picks: the range holding all it may pick.
            std::optional<CellRange> all;
            for (const FormulaNode& arg : node.args().subspan(node.name() == u"IFS" ? 0 : 1)) {
                const auto r = reach(arg, rowShift, colShift);
                if (!r)
                    continue;
                if (all && all->sheet().compare(r->sheet(), Qt::CaseInsensitive) != 0)
                    return std::nullopt;
                all = !all ? *r
                           : CellRange{CellRef{std::min(all->left(), r->left()),
                                               std::min(all->top(), r->top()), all->sheet()},
                                       CellRef{std::max(all->right(), r->right()),
                                               std::max(all->bottom(), r->bottom()), all->sheet()}};
            }
            return all;
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

bool SheetCalculator::gatherLocal(const FormulaNode& node, LocalReads& out, SheetCalculator& self) {
    switch (node.kind()) {
    case FormulaNode::Kind::CellRef:
        if (node.ref().hasSheet() && !self.isThisSheet(node.ref().sheet))
            out.otherCells.emplace_back(self.lowerSheetName(node.ref().sheet), node.ref());
        else
            out.cells.push_back(node.ref());
        return true;
    case FormulaNode::Kind::Range:
        if (node.range().start.hasSheet() && !self.isThisSheet(node.range().sheet()))
            out.otherRanges.emplace_back(self.lowerSheetName(node.range().sheet()),
                                         std::pair(node.range().start, node.range().end));
        else
            out.ranges.emplace_back(node.range().start, node.range().end);
        return true;
    case FormulaNode::Kind::FunctionCall:
        if (node.args().empty() && !node.function())
            return false; // a defined name
        break;
    case FormulaNode::Kind::RangeBetween:
        return false; // reads the cells between its sides too
    case FormulaNode::Kind::Intersection:
        return false; // reads only the cells its sides share
    case FormulaNode::Kind::SheetSpan:
        return false; // reads the sheets between its ends
    default:
        break;
    }
    if (readsNoArguments(node))
        return true;
    for (const FormulaNode& child : node.args()) {
        if (isWrittenReference(child) && readsOnlyPlace(node))
            continue;
        if (!gatherLocal(child, out, self))
            return false;
    }
    return true;
}

QString SheetCalculator::lowerSheetName(const QString& sheet) {
    if (const QString* known = m_lowerNames.find(sheet))
        return *known;
    const QString lower = sheet.toLower();
    m_lowerNames.insert(sheet, lower);
    return lower;
}

SheetCalculator::LocalReads& SheetCalculator::localReads(const ParsedFormula* form) {
    for (LocalReads& reads : m_localReads) {
        if (reads.form.get() == form)
            return reads;
    }
    // Replaced in turn: a column's forms come back in the order they left.
    if (m_localReads.size() < kRecentShapes)
        m_localReads.emplace_back();
    LocalReads& reads = m_localReads[m_nextLocalReads++ % m_localReads.size()];
    reads = LocalReads{ParsedFormulaPtr(form), false, -1, {}, {}, {}, {}};
    reads.local = gatherLocal(form->tree(), reads, *this);
    return reads;
}

void SheetCalculator::dropFormula(Key k) {
    m_spanReaders.remove(k);
    clearSpill(k);
    m_graph.removeFormula(k);
    m_circular.remove(k);
    m_volatile.remove(k);
    m_computed.remove(k);
    m_computedReads.remove(k);
    m_external.remove(k);
}

void SheetCalculator::attach(Key k, const ParsedFormula& formRef) {
    const ParsedFormula* form = &formRef;
    // A formula that cannot be evaluated keeps the value its cell holds in a
    // full calculation, where that value is the file's (or the last shown).
    const auto keepsHeldValue = [this](Key key) {
        return !m_trackChanges && std::as_const(*this).cellAt(key).hasComputedValue();
    };
    const int row = DependencyGraph::rowOf(k), col = DependencyGraph::colOf(k);
    if (!form->ok()) {
        dropFormula(k);
        // A formula Lumera cannot read keeps the value it holds (a file's,
        // also when an undo puts the cell back); one just entered holds none
        // and shows why it does not read.
        if (const Cell& held = std::as_const(*this).cellAt(k); held.hasComputedValue()) {
            // An error kept as its text (ODS holds a formula's error as a
            // string) is that error to what reads the cell, as it shows.
            if (const CellValue kept = held.result();
                kept.isText() && FormulaError::fromDisplayText(kept.textValue()))
                cellAt(k).setResult(CellValue::error(kept.textValue()));
            noteChanged(k);
            return;
        }
        cellAt(k).setResult(FormulaValue(form->error()).toCellValue());
        noteChanged(k);
        return;
    }
    m_precedentCells.clear();
    m_precedentAreas.clear();
    m_externalCells.clear();
    m_externalAreas.clear();
    m_namesFollowed.clear();
    const int rowShift = row - form->anchorRow(), colShift = col - form->anchorCol();
    m_attachRow = row;
    m_attachCol = col;
    m_attachComputes = form->computesReference();
    m_readsSheetSpan = false;
    int sharedCells = -1;
    if (LocalReads& reads = localReads(form); reads.local) {
        // The same cells collectPrecedents() finds, from the form's list.
        const auto cellKey = [&](const CellRef& written) -> std::optional<Key> {
            const int c = shiftedPart(written.col, written.absCol, colShift, kMaxColumns);
            const int r = shiftedPart(written.row, written.absRow, rowShift, kMaxRows);
            if (c < 0 || r < 0)
                return std::nullopt;
            return DependencyGraph::key(c, r);
        };
        const auto area = [&](const CellRef& start, const CellRef& end) -> std::optional<DependencyGraph::Area> {
            const int c1 = shiftedPart(start.col, start.absCol, colShift, kMaxColumns);
            const int r1 = shiftedPart(start.row, start.absRow, rowShift, kMaxRows);
            const int c2 = shiftedPart(end.col, end.absCol, colShift, kMaxColumns);
            const int r2 = shiftedPart(end.row, end.absRow, rowShift, kMaxRows);
            if (c1 < 0 || r1 < 0 || c2 < 0 || r2 < 0)
                return std::nullopt;
            return DependencyGraph::Area{std::min(c1, c2), std::min(r1, r2), std::max(c1, c2), std::max(r1, r2)};
        };
        // The form's cells are kept once in the graph, as offsets.
        if (reads.sharedCells < 0) {
            std::vector<DependencyGraph::SharedCell> shared;
            shared.reserve(reads.cells.size());
            for (const CellRef& written : reads.cells) {
                shared.push_back({written.absCol ? written.col : written.col - form->anchorCol(),
                                  written.absRow ? written.row : written.row - form->anchorRow(), written.absCol,
                                  written.absRow});
            }
            reads.sharedCells = m_graph.sharedCells(shared);
        }
        sharedCells = reads.sharedCells;
        for (const auto& [start, end] : reads.ranges) {
            if (const auto a = area(start, end))
                m_precedentAreas.append(*a);
        }
        for (const auto& [sheet, written] : reads.otherCells) {
            if (const auto key = cellKey(written))
                m_externalCells.append({sheet, *key});
        }
        for (const auto& [sheet, range] : reads.otherRanges) {
            if (const auto a = area(range.first, range.second))
                m_externalAreas.append({sheet, *a});
        }
    } else {
        collectPrecedents(form->tree(), rowShift, colShift);
    }
    // What a formula computing its references read when it last ran.
    if (const auto reads = m_computedReads.constFind(k); reads != m_computedReads.cend()) {
        for (const CellRange& r : *reads)
            addPrecedentArea(r);
    }
    // So does a formula that reads a sheet of another workbook of which the
    // file kept no values.
    const auto unkept = [this](const QString& sheet) { return sheet.startsWith(u'[') && !gridFor(sheet); };
    if (keepsHeldValue(k) &&
        (std::any_of(m_externalCells.cbegin(), m_externalCells.cend(), [&](const auto& r) { return unkept(r.first); }) ||
         std::any_of(m_externalAreas.cbegin(), m_externalAreas.cend(), [&](const auto& r) { return unkept(r.first); }))) {
        dropFormula(k);
        return;
    }
    // Only a formula the graph knows can read other sheets already.
    const bool known = m_graph.hasFormula(k);
    if (sharedCells >= 0)
        m_graph.setSharedPrecedents(k, sharedCells, m_precedentAreas);
    else
        m_graph.setPrecedents(k, m_precedentCells, m_precedentAreas);
    if (known || !m_externalCells.isEmpty() || !m_externalAreas.isEmpty())
        m_external.set(k, m_externalCells, m_externalAreas);
    if (form->isVolatile() || m_attachComputes)
        m_volatile.insert(k);
    else
        m_volatile.remove(k);
    if (m_attachComputes) {
        m_computed.insert(k);
    } else {
        m_computed.remove(k);
        m_computedReads.remove(k);
    }
    if (m_readsSheetSpan)
        m_spanReaders.insert(k);
    else
        m_spanReaders.remove(k);
}

const ParsedFormula* SheetCalculator::formAt(Key k) const {
    // Every formula the graph knows holds the parsed form it was attached with.
    const SharedFormula* held = cellAt(k).sharedFormula();
    Q_ASSERT(!held || dynamic_cast<const ParsedFormula*>(held));
    return static_cast<const ParsedFormula*>(held);
}

FormulaValue SheetCalculator::evaluateCell(Key k) const {
    const int row = DependencyGraph::rowOf(k), col = DependencyGraph::colOf(k);
    const ParsedFormula* form = formAt(k);
    if (!form)
        return FormulaValue();
    if (!form->ok())
        return form->error();
    FormulaEvaluator evaluator(
        *this, FormulaEvaluator::Site{CellRef{col, row, {}}, row - form->anchorRow(), col - form->anchorCol()});
    if (!m_arrays.mayHold() || !cellAt(k).isArrayFormula())
        return evaluator.evaluateFormula(form->tree());
    evaluator.setElementWise(true);
    return m_arrays.result(k, form, evaluator.evaluateFormula(form->tree()));
}

void SheetCalculator::recalculateAll() {
    loadAll();
    evaluateAll();
}

void SheetCalculator::loadAll() {
    m_memo.clear();
    m_graph.clear();
    m_localReads.clear(); // their ids of shared cells were the cleared graph's
    m_external.clear();
    m_trackChanges = false;
    m_changed.clear();
    m_volatile.clear();
    m_computed.clear();
    m_computedReads.clear();
    m_spanReaders.clear();
    m_spills.clear();
    m_displaced.clear();
    m_circular.clear();
    m_pinned.clear(); // found again once every sheet is evaluated
    m_notCalculated.clear();
    m_calculated = true;
    size_t formulaCount = 0;
    std::vector<Key> stale;
    std::vector<Key> unparsed; // formulas held as text (or in a form of another kind)
    // Room for a formula a row, asked for once: a list grown step by step
    // takes fresh memory at every step, which a large sheet pays dearly.
    unparsed.reserve(size_t(m_cells.rowCount()));
    m_arrays.clear();
    // Cells of a filled column hold one form: the last few forms found to be
    // parsed ones (a row crosses several columns) are not cast again.
    std::array<const SharedFormula*, kRecentShapes> parsedForms{};
    size_t nextParsed = 0;
    const auto isParsed = [&](const SharedFormula* held) {
        if (!held)
            return false;
        if (std::find(parsedForms.begin(), parsedForms.end(), held) != parsedForms.end())
            return true;
        if (!dynamic_cast<const ParsedFormula*>(held))
            return false;
        parsedForms[nextParsed++ % parsedForms.size()] = held;
        return true;
    };
    const auto take = [&](int r, int c, const Cell& cell) {
        if (cell.isSpillResult())
            stale.push_back(DependencyGraph::key(c, r));
        if (!cell.hasFormula())
            return;
        if (cell.isArrayFormula()) {
            m_arrays.read(m_cells, r, c);
        }
        const SharedFormula* held = cell.sharedFormula();
        if (held || !cell.formula().isEmpty()) {
            ++formulaCount;
            if (!isParsed(held))
                unparsed.push_back(DependencyGraph::key(c, r));
        }
    };
    m_cells.forEachStoredCell(take);
    // Spill areas are rebuilt from scratch.
    for (Key k : stale) {
        Cell& target = cellAt(k);
        target.setSpillResult(false);
        if (!hasFormulaText(target))
            target.clearComputedValue();
    }
    // Every formula cell holds its parsed form from here on: the calculator
    // reads it there rather than keeping a map of its own.
    const std::vector<ParsedFormulaPtr> parsed = ShapeParser(m_cells, m_parallel).parse(unparsed);
    for (size_t i = 0; i < unparsed.size(); ++i)
        keepForm(unparsed[i], parsed[i]);
    // Attached in the order the cells are stored (row by row), which the
    // evaluation order keeps; read in a second pass rather than looked up
    // one by one. A formula that does not parse is settled after it, as
    // settling it writes its cell.
    m_graph.reserve(qsizetype(formulaCount));
    m_external.expect(qsizetype(formulaCount));
    std::vector<Key> failed;
    std::as_const(m_cells).forEachStoredCell([&](int r, int c, const Cell& cell) {
        const SharedFormula* held = cell.hasFormula() ? cell.sharedFormula() : nullptr;
        if (!held)
            return;
        Q_ASSERT(dynamic_cast<const ParsedFormula*>(held));
        const auto& form = *static_cast<const ParsedFormula*>(held);
        if (form.ok())
            attach(DependencyGraph::key(c, r), form);
        else
            failed.push_back(DependencyGraph::key(c, r));
    });
    for (Key k : failed)
        attach(k, *formAt(k));
    m_external.expect(0);
}

// The cell holds its parsed form from now on (the same text), so no later
// request, of this calculator or another, parses it again.
void SheetCalculator::keepForm(Key k, const ParsedFormulaPtr& form) {
    const Cell& cell = std::as_const(*this).cellAt(k);
    if (cell.sharedFormula() == form.get())
        return;
    cellAt(k).setSharedFormula(form.ref(), DependencyGraph::rowOf(k), DependencyGraph::colOf(k));
}

void SheetCalculator::evaluateAll() {
    m_memo.clear();
    m_trackChanges = false;
    QList<Key> roots = evaluate(*m_graph.evaluationOrder(byLevel()));
    for (Key p : std::exchange(m_displaced, {})) {
        roots.append(p);
        roots += m_graph.dependents(p);
    }
    recalculateFrom(roots);
    if (!m_oneShot) {
        m_graph.buildIndexes();
        m_external.buildIndexes();
    }
    m_trackChanges = true;
}

void SheetCalculator::recalculateFormulas(const QList<CellRef>& formulas) {
    if (!m_calculated) {
        recalculateAll();
        return;
    }
    m_memo.clear();
    QList<Key> roots;
    for (const CellRef& ref : formulas)
        roots.append(DependencyGraph::key(ref.col, ref.row));
    recalculateFrom(roots);
}

void SheetCalculator::reattachFormulas(const QList<CellRef>& formulas) {
    if (!m_calculated) {
        recalculateAll();
        return;
    }
    m_memo.clear();
    QList<Key> roots;
    for (const CellRef& ref : formulas) {
        const Key k = DependencyGraph::key(ref.col, ref.row);
        if (!m_graph.hasFormula(k))
            continue;
        attachHeld(k);
        roots.append(k);
    }
    for (Key k : std::as_const(m_volatile))
        roots.append(k);
    recalculateFrom(roots);
}

void SheetCalculator::markCircular(const QList<CellRef>& cells) {
    QList<Key> roots;
    for (const CellRef& ref : cells) {
        const Key k = DependencyGraph::key(ref.col, ref.row);
        if (!m_graph.hasFormula(k))
            continue;
        ResultWriter writer(m_cells, m_budget, m_progress);
        markCircular(writer, k);
        roots += m_graph.dependents(k);
    }
    recalculateFrom(roots);
}

QList<CellRef> SheetCalculator::setCircularAcrossSheets(QSet<Key> cells) {
    QList<CellRef> out;
    const auto ref = [](Key k) { return CellRef{DependencyGraph::colOf(k), DependencyGraph::rowOf(k), {}}; };
    for (Key k : std::as_const(cells))
        if (!m_pinned.contains(k))
            out.append(ref(k));
    for (Key k : std::as_const(m_pinned))
        if (!cells.contains(k))
            out.append(ref(k));
    m_pinned = std::move(cells);
    return out;
}

QList<CellRef> SheetCalculator::volatileFormulas() const {
    QList<CellRef> out;
    for (Key k : m_volatile)
        out.append(CellRef{DependencyGraph::colOf(k), DependencyGraph::rowOf(k), {}});
    return out;
}

QList<CellRef> SheetCalculator::computedFormulasReadingOtherSheets() const {
    QList<CellRef> out;
    for (Key k : m_computed) {
        const auto reads = m_computedReads.constFind(k);
        if (reads != m_computedReads.cend() &&
            std::none_of(reads->cbegin(), reads->cend(),
                         [&](const CellRange& r) { return r.start.hasSheet() && !isThisSheet(r.sheet()); }))
            continue;
        out.append(CellRef{DependencyGraph::colOf(k), DependencyGraph::rowOf(k), {}});
    }
    return out;
}

QList<CellRef> SheetCalculator::computedFormulas() const {
    QList<CellRef> out;
    out.reserve(m_computed.size());
    for (Key k : m_computed)
        out.append(CellRef{DependencyGraph::colOf(k), DependencyGraph::rowOf(k), {}});
    return out;
}

void SheetCalculator::recalculateSheetSpans() {
    if (!m_calculated) {
        recalculateAll();
        return;
    }
    m_memo.clear();
    const QList<Key> readers = m_spanReaders.values();
    for (Key k : readers)
        attachHeld(k);
    recalculateFrom(readers);
}

QStringList SheetCalculator::namedSheets() const {
    return m_external.sheets();
}

namespace {

QList<CellRef> refsOf(const QList<DependencyGraph::Key>& keys) {
    QList<CellRef> out;
    out.reserve(keys.size());
    for (DependencyGraph::Key k : keys)
        out.append(CellRef{DependencyGraph::colOf(k), DependencyGraph::rowOf(k), {}});
    return out;
}

} // namespace

QList<CellRef> SheetCalculator::readersOf(const QString& sheetName, const QList<CellRef>& cells) const {
    QList<Key> keys;
    keys.reserve(cells.size());
    for (const CellRef& c : cells)
        keys.append(DependencyGraph::key(c.col, c.row));
    return refsOf(m_external.readersOf(sheetName.toLower(), keys));
}

QList<CellRef> SheetCalculator::readersOf(const QString& sheetName) const {
    return refsOf(m_external.readersOf(sheetName.toLower()));
}

QList<CellRef> SheetCalculator::takeChanged() {
    QList<Key> keys = std::exchange(m_changed, {});
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    QList<CellRef> out;
    out.reserve(keys.size());
    for (Key k : keys)
        out.append(CellRef{DependencyGraph::colOf(k), DependencyGraph::rowOf(k), {}});
    return out;
}

void SheetCalculator::recalculate(const CellRef& ref) {
    recalculate(QList<CellRef>{ref});
}

void SheetCalculator::recalculate(const QList<CellRef>& refs) {
    QList<Key> keys;
    keys.reserve(refs.size());
    for (const CellRef& ref : refs) {
        if (ref.col >= 0 && ref.row >= 0)
            keys.append(DependencyGraph::key(ref.col, ref.row));
    }
    recalculateKeys(keys);
}

void SheetCalculator::recalculateKeys(const QList<Key>& cells) {
    recalculateKeys(cells, {});
}

void SheetCalculator::dropSpillsOf(const QList<Key>& cells) {
    if (m_spills.isEmpty())
        return;
    QHash<Key, Cell> written;
    for (Key k : cells) {
        const int row = DependencyGraph::rowOf(k), col = DependencyGraph::colOf(k);
        if (row < m_cells.rowCount() && col < m_cells.columnCount() && m_cells.cellAt(row, col).isSpillResult())
            written.insert(k, m_cells.cellAt(row, col));
    }
    for (Key k : cells)
        clearSpill(k);
    for (auto it = written.cbegin(); it != written.cend(); ++it)
        cellAt(it.key()) = it.value();
}

bool SheetCalculator::spilledOver(Key k) const {
    const QList<Key> covering = m_graph.claimsCovering(k);
    return std::any_of(covering.cbegin(), covering.cend(),
                       [&](Key origin) { return !m_graph.isBlockedClaim(origin) && m_spills.spills(origin); });
}

bool SheetCalculator::readsDifferently(const Cell& before, const Cell& after) {
    if (before.hasFormula() != after.hasFormula() || before.isArrayFormula() != after.isArrayFormula() ||
        before.arrayRows() != after.arrayRows() || before.arrayColumns() != after.arrayColumns() ||
        before.isSpillResult() != after.isSpillResult() || before.kind() != after.kind())
        return true;
    if (before.hasFormula()) {
        const SharedFormula* form = before.sharedFormula();
        if (form != after.sharedFormula())
            return true;
        if (form ? before.formulaRow() != after.formulaRow() || before.formulaColumn() != after.formulaColumn()
                 : before.formula() != after.formula())
            return true;
    }
    // What a formula or a spill left in a cell is read too.
    if (before.hasComputedValue() != after.hasComputedValue() ||
        (before.hasComputedValue() && before.result() != after.result()))
        return true;
    return before.kind() != Cell::Kind::Empty && before.content() != after.content();
}

bool SheetCalculator::follow(const QList<Key>& cells) {
    if (!m_calculated)
        return false;
    QList<Key> inside, roots;
    for (Key k : cells) {
        if (DependencyGraph::rowOf(k) < m_cells.rowCount() && DependencyGraph::colOf(k) < m_cells.columnCount())
            inside.append(k);
        else
            roots.append(k);
    }
    if (!roots.isEmpty()) {
        // A grid cut back through what arrays claim is laid out afresh.
        if (!m_spills.isEmpty() || !m_arrays.isEmpty()) {
            m_calculated = false;
            return false;
        }
        // What read the cells gone reads blanks now.
        const QList<Key> gone = std::exchange(roots, m_graph.dependentsOfAny(roots));
        for (Key k : gone)
            dropFormula(k);
        roots.removeIf([&](Key k) { return !m_graph.hasFormula(k); });
    }
    // A spill's cells belong to its formula, never to what a step put back
    // (the results an undo restores with a sheet): they are blank until the
    // formula that covers them now writes them, as in a fresh calculation.
    // Array formulas read from a file take their ranges from those cells: a
    // sheet holding them, or given one back, is laid out afresh instead.
    if (cutsArrays(inside)) {
        m_calculated = false;
        return false;
    }
    QList<Key> putBack;
    for (Key k : std::as_const(inside)) {
        const Cell& cell = std::as_const(*this).cellAt(k);
        if (cell.isArrayFormula() || (cell.isSpillResult() && !hasFormulaText(cell) && m_arrays.mayHold())) {
            m_calculated = false;
            return false;
        }
        if (cell.isSpillResult() && !hasFormulaText(cell))
            putBack.append(k);
    }
    for (Key k : std::as_const(putBack)) {
        Cell& put = cellAt(k);
        put.setSpillResult(spilledOver(k));
        put.clearComputedValue();
    }
    m_memo.clear();
    recalculateKeys(inside, std::move(roots));
    // Each cell read otherwise than before, whatever its result shows now (a
    // cell moved in brings its result with it).
    for (Key k : cells)
        noteChanged(k);
    return true;
}

void SheetCalculator::recalculateKeys(const QList<Key>& cells, QList<Key> extraRoots) {
    if (!m_calculated) {
        recalculateAll();
        return;
    }
    // Shared, not copied, when every cell lies within the limits.
    QList<Key> changed = cells;
    changed.removeIf([](Key k) {
        const int row = DependencyGraph::rowOf(k), col = DependencyGraph::colOf(k);
        return col < 0 || row < 0 || col >= kMaxColumns || row >= kMaxRows;
    });
    int lastRow = -1, lastCol = -1;
    for (Key k : std::as_const(changed)) {
        lastRow = std::max(lastRow, DependencyGraph::rowOf(k));
        lastCol = std::max(lastCol, DependencyGraph::colOf(k));
    }
    if (lastRow >= 0)
        growTo(lastRow, lastCol);
    // What depended on the cells, their former areas included, before they
    // change. A cell that holds a value after the change has no dependents
    // beyond those: only formulas start a walk of their own.
    QList<Key> roots = m_graph.dependentsOfAny(changed);
    roots += extraRoots;
    for (Key k : std::as_const(changed)) {
        roots += m_graph.claimsCovering(k);
        if (const auto claim = m_graph.claim(k))
            roots += m_graph.claimsMeeting(*claim); // arrays its result kept out
    }
    for (Key k : std::as_const(changed)) {
        if (hasFormulaText(std::as_const(*this).cellAt(k))) {
            roots.append(k);
            m_computedReads.remove(k);
            // What its former formula spilled is no part of this one: its
            // cells are blank and read nothing back until it spills anew.
            if (m_graph.claim(k)) {
                clearSpill(k);
                m_graph.removeClaim(k);
            }
            // Read after the spill is cleared: writing its cells may have
            // moved this one's storage.
            const Cell& cell = std::as_const(*this).cellAt(k);
            if (cell.isArrayFormula())
                m_arrays.noteHeld(m_cells, DependencyGraph::rowOf(k), DependencyGraph::colOf(k));
            ParsedFormulaPtr form = ParsedFormulaPtr::of(cell.sharedFormulaRef());
            if (!form) {
                form = ParsedFormula::parse(cell.formula(), DependencyGraph::rowOf(k), DependencyGraph::colOf(k));
                keepForm(k, form);
            }
            attach(k, *form);
        } else {
            dropFormula(k);
            Cell& plain = cellAt(k);
            // A spill's cell put back blank (an undo, a trial undone) belongs
            // to the formula covering it, which writes it again.
            if (plain.isSpillResult() && plain.kind() == Cell::Kind::Empty) {
                plain.setSpillResult(spilledOver(k));
                plain.clearComputedValue();
            } else {
                plain.setResult(plain.content());
            }
            noteChanged(k);
        }
    }
    for (Key k : std::as_const(m_volatile))
        roots.append(k);
    recalculateFrom(roots);
}

bool SheetCalculator::moveCells(const GridShift& shift, Sheet before, bool restored) {
    // Array results claim blocks that an edit may cut through: evaluated
    // afresh; and so is a second move before the first is settled.
    if (!m_calculated || !m_spills.isEmpty() || !m_arrays.isEmpty() || m_pendingMove) {
        m_calculated = false;
        m_pendingMove.reset();
        return false;
    }
    const auto moved = [&](Key k) { return DependencyGraph::moved(shift, k); };
    QList<Key> again;
    for (Key k : std::as_const(m_movedAgain)) {
        if (const auto to = moved(k))
            again.append(*to);
    }
    again += m_graph.move(shift, true, true);
    // An array kept out by a cell in its way tries again: the move may have
    // taken that cell out of its area, as clearing the cell would.
    again += m_graph.blockedOrigins();
    m_movedAgain = std::move(again);
    m_external.moveFormulas(shift);
    m_pendingMove = PendingMove{shift, std::move(before), restored};
    const auto movedSet = [&](const QSet<Key>& keys) {
        QSet<Key> out;
        for (Key k : keys) {
            if (const auto to = moved(k))
                out.insert(*to);
        }
        return out;
    };
    m_volatile = movedSet(m_volatile);
    m_computed = movedSet(m_computed);
    m_notCalculated = movedSet(m_notCalculated);
    // Their texts name the same cells as before, not moved ones: learnt again.
    m_computedReads.clear();
    m_circular = movedSet(m_circular);
    // What a range of sheets reads does not move with one sheet's cells: read again.
    m_spanReaders = movedSet(m_spanReaders);
    m_movedAgain += m_spanReaders.values();
    m_changed.clear();
    m_memo.clear();
    return true;
}

void SheetCalculator::moveReadCells(const QString& sheetName, const GridShift& shift) {
    // Every formula reading the sheet is attached again from its text, as
    // the edit left it: a reference the edit moves is rewritten, one it
    // leaves (a whole column, a range of sheets) reads the same cells, which
    // hold other values now.
    const QString name = sheetName.toLower();
    m_movedAgain += m_external.readersOf(name);
    m_external.moveReads(name, shift);
    m_computedReads.clear();
    m_memo.clear();
}

void SheetCalculator::settleReads() {
    if (!m_calculated) {
        m_movedAgain.clear();
        recalculateAll();
        return;
    }
    QList<Key> roots = std::exchange(m_movedAgain, {});
    // What a range of sheets reads does not move with one sheet's cells: read again.
    roots += m_spanReaders.values();
    std::sort(roots.begin(), roots.end());
    roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
    for (Key k : std::as_const(roots))
        attachHeld(k);
    for (Key k : std::as_const(m_volatile))
        roots.append(k);
    recalculateFrom(roots);
}

void SheetCalculator::attachHeld(Key k) {
    if (DependencyGraph::rowOf(k) >= m_cells.rowCount() || DependencyGraph::colOf(k) >= m_cells.columnCount()) {
        dropFormula(k);
        return;
    }
    const Cell& cell = std::as_const(*this).cellAt(k);
    if (!hasFormulaText(cell)) {
        dropFormula(k);
        Cell& plain = cellAt(k);
        plain.setResult(plain.content());
        noteChanged(k);
        return;
    }
    ParsedFormulaPtr form = ParsedFormulaPtr::of(cell.sharedFormulaRef());
    if (!form) {
        form = ParsedFormula::parse(cell.formula(), DependencyGraph::rowOf(k), DependencyGraph::colOf(k));
        keepForm(k, form);
    }
    m_computedReads.remove(k);
    attach(k, *form);
}

bool SheetCalculator::endsAmongLines(const ParsedFormula& form, Key k, const GridShift& shift) {
    // Names, ranges made of other parts (A1:INDEX(..)) and references
    // computed as the formula runs: what they read is not known here.
    if (form.computesReference())
        return true;
    LocalReads& reads = localReads(&form);
    if (!reads.local)
        return true;
    const bool rows = shift.axis == GridShift::Axis::Rows;
    const int moveBy = rows ? DependencyGraph::rowOf(k) - form.anchorRow() : DependencyGraph::colOf(k) - form.anchorCol();
    const int limit = rows ? kMaxRows : kMaxColumns;
    const auto among = [&](const CellRef& end) {
        const int at = shiftedPart(rows ? end.row : end.col, rows ? end.absRow : end.absCol, moveBy, limit);
        return at < 0 || (at >= shift.at && at < shift.at + shift.count);
    };
    return std::any_of(reads.ranges.begin(), reads.ranges.end(),
                       [&](const auto& range) { return among(range.first) || among(range.second); });
}

bool SheetCalculator::settleMove() {
    const std::optional<PendingMove> move = std::exchange(m_pendingMove, std::nullopt);
    if (!m_calculated || !move) {
        m_movedAgain.clear();
        recalculateAll();
        return false;
    }
    QList<Key> attachAgain = std::exchange(m_movedAgain, {});
    QList<Key> roots;
    qsizetype known = 0;
    const GridShift back = move->shift.inverse();
    // Cells an undo puts back where lines were deleted may share their form
    // with what the deletion left though they read more: a range the
    // deletion cut at an end keeps its relative form ($B$2:C7 cut to $B$2:B7
    // one column left), and the insertion moves that end past the lines it
    // puts back instead of onto them. Such formulas attach again; a range
    // the lines come back inside grows with them (the graph's move).
    const bool restoredLines = move->restored && move->shift.insert;
    // The sheet held no spill and no array when it moved: spilled cells or
    // arrays it holds now came back with the cells an undo put back.
    QList<Key> putBack;
    bool arrays = false;
    m_cells.forEachStoredCell([&](int row, int col, const Cell& cell) {
        if (cell.isSpillResult() && !hasFormulaText(cell))
            putBack.append(DependencyGraph::key(col, row));
        if (!cell.hasFormula())
            return;
        arrays = arrays || cell.isArrayFormula();
        const Key k = DependencyGraph::key(col, row);
        // The form attached before the move: the one its cell held then.
        const ParsedFormula* form = nullptr;
        if (m_graph.hasFormula(k)) {
            ++known;
            if (const auto from = DependencyGraph::moved(back, k))
                form = dynamic_cast<const ParsedFormula*>(
                    move->before.cellAt(DependencyGraph::rowOf(*from), DependencyGraph::colOf(*from)).sharedFormula());
        }
        if (!form || cell.sharedFormula() != form || (restoredLines && endsAmongLines(*form, k, move->shift)))
            attachAgain.append(k);
        else if (form->readsPlace())
            roots.append(k);
    });
    // Array formulas take their ranges from the cells they were read with:
    // the sheet is laid out afresh. A spill's cells belong to its formula,
    // never to what the step put back: blank until the formula writes them.
    if (arrays || (!putBack.isEmpty() && m_arrays.mayHold())) {
        m_calculated = false;
        m_movedAgain.clear();
        recalculateAll();
        return false;
    }
    for (Key k : std::as_const(putBack)) {
        Cell& put = cellAt(k);
        put.setSpillResult(false);
        put.clearComputedValue();
        attachAgain.append(k);
    }
    // Formulas the cells no longer hold (an undo put values back).
    if (known != m_graph.formulaCount()) {
        for (Key k : m_graph.formulaCells()) {
            if (!std::as_const(*this).cellAt(k).hasFormula())
                attachAgain.append(k);
        }
    }
    for (Key k : std::as_const(attachAgain))
        attachHeld(k);
    roots += attachAgain;
    for (Key k : std::as_const(m_volatile))
        roots.append(k);
    recalculateFrom(roots);
    return true;
}

void SheetCalculator::recalculateFrom(QList<Key> roots) {
    for (int round = 0; round < kMaxClaimRounds && !roots.isEmpty(); ++round) {
        // Asked to stop before they are evaluated (before this round, or in
        // the last one, which left what it was to evaluate again after it):
        // what they reach is not calculated.
        if (stopped()) {
            for (Key k : m_graph.reachableFrom(roots))
                m_notCalculated.insert(k);
            return;
        }
        QList<Key> reach = m_graph.reachableFrom(roots);
        // A formula on a cycle through other sheets is marked, not evaluated:
        // what reads it on this sheet is behind a cycle, as behind one of
        // this sheet, however the request came to it. One computing its
        // references (INDIRECT) is evaluated all the same, its result
        // dropped for the mark: what it reads now tells whether it is still
        // on that cycle. One claiming no area is evaluated for the area its
        // array would claim, kept while it is marked (as by one that spilled
        // before it came to the cycle): what reads that area is behind it.
        QList<Key> claimed;
        if (!m_pinned.isEmpty()) {
            ResultWriter writer(m_cells);
            reach.removeIf([&](Key k) {
                if (!m_pinned.contains(k) || !m_graph.hasFormula(k) || m_computed.contains(k))
                    return false;
                bool spilled = false;
                if (!m_graph.claim(k) && mayClaim(k)) {
                    if (const FormulaValue found = evaluateHere(k); found.isArray()) {
                        spillArray(found.arrayValue(), k);
                        spilled = true;
                        if (m_graph.claim(k))
                            claimed.append(k);
                    }
                }
                // Marked again where a command wrote over its mark (a
                // sheet's deletion shows "#REF!" in what read it).
                if (spilled || !m_circular.contains(k))
                    markCircular(writer, k);
                else
                    setComputed(writer, k, FormulaError(FormulaError::CircularReference));
                return true;
            });
        }
        // An array marked circular kept its claim (markCircular): what read
        // that area is in reach. It is evaluated again without it, as a fresh
        // calculation finds it, so that whether it is on a cycle follows from
        // the cells as they are now, not from what it spilled before; the
        // arrays it kept out of that area try again.
        QList<Key> keptOut;
        if (round == 0 && !m_circular.isEmpty() && m_graph.hasClaims()) {
            for (Key k : reach) {
                const auto claim = m_circular.contains(k) ? m_graph.claim(k) : std::nullopt;
                if (!claim)
                    continue;
                for (Key other : m_graph.claimsMeeting(*claim))
                    if (other != k)
                        keptOut.append(other);
                m_graph.removeClaim(k);
            }
        }
        QSet<Key> known = m_circular;
        for (Key k : reach)
            known.remove(k);
        const DependencyGraph::Order order = m_graph.evaluationOrder(reach, known, byLevel());
        roots = evaluate(order);
        roots += keptOut;
        if (!claimed.isEmpty()) {
            for (Key k : std::as_const(claimed))
                roots += m_graph.dependents(k);
            for (Key p : std::exchange(m_displaced, {})) {
                roots.append(p);
                roots += m_graph.dependents(p);
            }
        }
    }
}

QList<SheetCalculator::Key> SheetCalculator::evaluate(const DependencyGraph::Order& order) {
    QList<Key> changed;
    ResultWriter writer(m_cells, m_budget, m_progress);
    // Writes one result (or the circular mark) and notes what a changed claim
    // makes stale.
    // `found` is what a formula marked circular gives when evaluated, for
    // the area it claims.
    const auto write = [&](Key k, const FormulaValue* result, const FormulaValue* found = nullptr) {
        if (result && !m_pinned.isEmpty() && m_pinned.contains(k)) {
            found = result;
            result = nullptr;
        }
        // While no array claims, spills or was displaced and nothing is
        // circular, a single value is only stored.
        if (result && !result->isArray() && !m_graph.hasClaims() && m_spills.isEmpty() && m_circular.isEmpty() &&
            m_displaced.isEmpty()) {
            setComputed(writer, k, *result);
            return;
        }
        // A spill or a cycle's mark may write cells read as final before.
        forgetFinalReads();
        const std::optional<DependencyGraph::Area> before = m_graph.claim(k);
        const bool wasBlocked = m_graph.isBlockedClaim(k);
        QList<Key> formerReaders;
        if (before)
            formerReaders = m_graph.dependents(k);
        // A circular array keeps its claim but lets go of its cells, which
        // the arrays it kept out may take.
        const bool released = !result && m_spills.spills(k);
        if (!result) {
            // An array on a cycle claims the area it would spill, as one that
            // spilled before it came to the cycle keeps its own: what reads
            // that area reads the cycle, however the array came there.
            if (found && found->isArray() && !before)
                spillArray(found->arrayValue(), k);
            markCircular(writer, k);
        } else {
            m_circular.remove(k);
            writeResult(writer, k, *result);
        }
        const std::optional<DependencyGraph::Area> after = m_graph.claim(k);
        if (after != before || m_graph.isBlockedClaim(k) != wasBlocked || released) {
            // The readers of the area, former and new, read it again; the
            // array itself only when it reads its own area (a reader then).
            changed += m_graph.dependents(k);
            changed += formerReaders;
            // Other arrays that competed for the same cells try again.
            const auto others = [&](const DependencyGraph::Area& area) {
                for (Key other : m_graph.claimsMeeting(area)) {
                    if (other != k)
                        changed.append(other);
                }
            };
            if (before)
                others(*before);
            if (after)
                others(*after);
        }
        if (!m_displaced.isEmpty()) {
            for (Key p : std::exchange(m_displaced, {})) {
                changed.append(p);
                changed += m_graph.dependents(p);
            }
        }
    };
    std::vector<FormulaValue> results;
    std::vector<char> ready;
    std::vector<std::pair<int, quint32>> byBlock; // kept from batch to batch
    qsizetype begin = 0;
    // Batches start small and grow while they are quick only where a window
    // paints between them; elsewhere each is as large as the results kept allow.
    const bool paints = m_progress && m_progress->hasListener() && m_yield;
    qsizetype batch = paints ? kSmallestEvaluationBatch : kEvaluationBatch;
    QElapsedTimer batchClock;
    forgetFinalReads();
    m_inOrder = true;
    // Once the request is asked to stop, no result is written: what was not
    // written yet is left not calculated, and so is what the pass was to
    // evaluate again after it (the caller leaves `changed` not calculated).
    // Formulas that read other cells than the graph knew are attached with
    // what they read now all the same, so that a later change there reaches
    // them.
    const auto stopHere = [&](qsizetype position) {
        leaveNotCalculated(order, position);
        m_inOrder = false;
        forgetFinalReads();
        for (Key k : std::exchange(m_readsChanged, {})) {
            if (const ParsedFormula* form = formAt(k); form && m_graph.hasFormula(k)) {
                attach(k, *form);
                changed.append(k);
            }
        }
        return changed;
    };
    for (qsizetype end : order.levelEnds) {
        const bool parallel = byLevel() && end - begin >= m_minParallelLevel;
        const bool timed = paints && parallel;
        // A large level goes in batches, so the results waiting to be written
        // stay few whatever the sheet's size.
        for (qsizetype from = begin, size = 0; from < end; from += size) {
            size = std::min(end - from, batch);
            if (timed)
                batchClock.start();
            if (parallel && !stopped()) {
                // The cells of a level read only cells of lower levels, which
                // are all written: evaluate them at once, write them in order
                // after (single values as they come, where blocks can be
                // shared out: nothing in the write depends on the order then).
                // The threads draw from one pool of what one formula may hold
                // (Share).
                results.assign(size_t(size), FormulaValue());
                ready.assign(size_t(size), kPending);
                const bool direct = !m_graph.hasClaims() && m_spills.isEmpty() && m_circular.isEmpty() &&
                                    m_pinned.isEmpty() && m_displaced.isEmpty();
                const quint64 batchId = EvaluationBudget::Share::nextBatch();
                EvaluationBudget::Pool pool;
                m_pollingAside = paints;
                if (!direct || !evaluateByBlock(order, from, size, results, ready, byBlock, batchId, pool)) {
                    ParallelFor::run(size, std::min(64, m_minParallelLevel), [&](qsizetype lo, qsizetype hi) {
                        const EvaluationBudget::Share share(pool, ParallelFor::sharers());
                        SetAsideForms setAside(batchId);
                        AsideCount counted(m_progress, poll());
                        for (qsizetype i = lo; i < hi; ++i) {
                            const Key k = m_graph.keyOf(order.ordered[size_t(from + i)]);
                            if (m_volatile.contains(k) || stopped())
                                continue;
                            const ParsedFormula* form = formAt(k);
                            if (setAside.untried(form)) {
                                ready[size_t(i)] = kSetAside;
                                continue;
                            }
                            FormulaValue result = evaluateCell(k);
                            const bool noRoom = EvaluationBudget::setAside();
                            ready[size_t(i)] = keepAside(std::move(result), results[size_t(i)], noRoom);
                            setAside.note(form, noRoom);
                            if (ready[size_t(i)] == kEvaluated)
                                counted.one();
                        }
                    });
                }
                m_pollingAside = false;
            }
            // Once stopped during a batch evaluated on several threads, what
            // it computed is kept (written in order): only what it did not
            // reach is left not calculated.
            bool stoppedInBatch = false;
            bool droppedKept = false;
            for (qsizetype i = 0; i < size; ++i) {
                const char state = parallel ? ready[size_t(i)] : char(kPending);
                if (!stoppedInBatch) {
                    // No other thread works here: the cells may be shown.
                    // (What was computed aside was counted then.)
                    if (m_progress && m_progress->step(isComputed(state) ? 0 : 1) && m_yield) {
                        writer.forget();
                        m_yield(m_cells);
                    }
                    if (stopped() && !parallel)
                        return stopHere(from + i);
                    stoppedInBatch = stopped();
                }
                const Key k = m_graph.keyOf(order.ordered[size_t(from + i)]);
                if (stoppedInBatch && !isComputed(state)) {
                    m_notCalculated.insert(k);
                    continue;
                }
                noteCalculated(k);
                if (state == kWritten) {
                    noteChanged(k);
                } else if (state == kWrittenUnchanged) {
                    continue;
                } else if (state == kEvaluated) {
                    write(k, &results[size_t(i)]);
                    results[size_t(i)] = FormulaValue();
                } else {
                    // A formula evaluated alone holds what one may: the
                    // results of its batch still waiting hold nothing then.
                    if (state == kSetAside && !std::exchange(droppedKept, true))
                        dropKeptResults(i + 1, results, ready);
                    m_polling = paints;
                    const FormulaValue result = evaluateHere(k);
                    m_polling = false;
                    if (std::exchange(m_polled, false))
                        writer.forget();
                    // A formula stopped part way has no result to keep.
                    if (stopped()) {
                        if (!parallel)
                            return stopHere(from + i);
                        m_notCalculated.insert(k);
                        stoppedInBatch = true;
                        continue;
                    }
                    write(k, &result);
                }
            }
            if (stoppedInBatch)
                return stopHere(from + size);
            if (timed && size == batch) {
                const qint64 ms = batchClock.elapsed();
                if (ms < kEvaluationBatchMs / 2)
                    batch = std::min(batch * 2, kEvaluationBatch);
                else if (ms > kEvaluationBatchMs * 2)
                    batch = std::max(batch / 2, kSmallestEvaluationBatch);
            }
        }
        begin = end;
    }
    m_inOrder = false;
    forgetFinalReads();
    for (Key k : order.circular) {
        // A formula computing its references may have come to the cycle by
        // what it read before: what it reads now decides. One that claims no
        // area is evaluated for the area its array would claim.
        std::optional<FormulaValue> found;
        if (m_computed.contains(k) || (!m_graph.claim(k) && mayClaim(k)))
            found = evaluateHere(k);
        if (stopped())
            return stopHere(qsizetype(order.ordered.size()));
        noteCalculated(k);
        write(k, nullptr, found ? &*found : nullptr);
    }
    // Formulas that read other cells than the graph knew are attached with
    // them and evaluated again, after them.
    for (Key k : std::exchange(m_readsChanged, {})) {
        if (const ParsedFormula* form = formAt(k); form && m_graph.hasFormula(k)) {
            attach(k, *form);
            changed.append(k);
        }
    }
    return changed;
}

void SheetCalculator::leaveNotCalculated(const DependencyGraph::Order& order, qsizetype position) {
    for (size_t i = size_t(position); i < order.ordered.size(); ++i)
        m_notCalculated.insert(m_graph.keyOf(order.ordered[i]));
    for (Key k : order.circular)
        m_notCalculated.insert(k);
}

qsizetype SheetCalculator::notCalculatedCount() const {
    return std::count_if(m_notCalculated.cbegin(), m_notCalculated.cend(),
                         [&](Key k) { return m_graph.hasFormula(k); });
}

QList<CellRef> SheetCalculator::notCalculated() const {
    QList<CellRef> out;
    for (Key k : m_notCalculated) {
        if (m_graph.hasFormula(k))
            out.append(CellRef{DependencyGraph::colOf(k), DependencyGraph::rowOf(k), {}});
    }
    std::sort(out.begin(), out.end(), [](const CellRef& a, const CellRef& b) {
        return std::pair(a.row, a.col) < std::pair(b.row, b.col);
    });
    return out;
}

namespace {

// The cells a formula not evaluated since its inputs changed may spill onto
// once it is: every cell of a spill is blank or spilled before, so the blank
// run below it and the one right of it bound the area. None past the cell.
std::optional<DependencyGraph::Area> spillRoom(const Sheet& cells, DependencyGraph::Key k) {
    const int row = DependencyGraph::rowOf(k), col = DependencyGraph::colOf(k);
    const auto free = [&](int r, int c) {
        const Cell& cell = cells.cellAt(r, c);
        return cell.isSpillResult() || (cell.content().isEmpty() && !hasFormulaText(cell));
    };
    int bottom = row;
    while (bottom + 1 < kMaxRows && (bottom + 1 >= cells.rowCount() || free(bottom + 1, col)))
        bottom = bottom + 1 >= cells.rowCount() ? kMaxRows - 1 : bottom + 1;
    int right = col;
    while (right + 1 < kMaxColumns && (right + 1 >= cells.columnCount() || free(row, right + 1)))
        right = right + 1 >= cells.columnCount() ? kMaxColumns - 1 : right + 1;
    if (bottom == row && right == col)
        return std::nullopt;
    return DependencyGraph::Area{col, row, right, bottom};
}

} // namespace

QList<CellRef> SheetCalculator::leaveReadersNotCalculated(const Sheet& cells, const QList<CellRef>& readers,
                                                          bool all) {
    // A cell typed over a formula left not calculated holds its own value.
    erase_if(m_notCalculated, [&](Key k) { return !m_graph.hasFormula(k); });
    QList<Key> starts(m_notCalculated.cbegin(), m_notCalculated.cend());
    for (const CellRef& r : readers) {
        if (const Key k = DependencyGraph::key(r.col, r.row); m_graph.hasFormula(k))
            starts.append(k);
    }
    QList<CellRef> out;
    QSet<Key> visited;
    // What reads them, and what reads the cells they may spill onto: the
    // readers of a blank cell a spill will cover read it stale too.
    while (!starts.isEmpty()) {
        QList<Key> next;
        for (Key k : m_graph.reachableFrom(std::exchange(starts, {}))) {
            if (!m_graph.hasFormula(k) || visited.contains(k))
                continue;
            visited.insert(k);
            const bool added = !m_notCalculated.contains(k);
            if (added)
                m_notCalculated.insert(k);
            if (!added && !all)
                continue;
            out.append(CellRef{DependencyGraph::colOf(k), DependencyGraph::rowOf(k), {}});
            const auto room = spillRoom(cells, k);
            if (!room)
                continue;
            next += m_graph.readersOf(*room);
            // Readers on other sheets are asked by cell: those of the grid.
            for (int row = room->top; row <= std::min(room->bottom, cells.rowCount() - 1); ++row)
                for (int col = room->left; col <= std::min(room->right, cells.columnCount() - 1); ++col)
                    if (DependencyGraph::key(col, row) != k)
                        out.append(CellRef{col, row, {}});
        }
        next.removeIf([&](Key k) { return visited.contains(k); });
        starts = std::move(next);
    }
    return out;
}

bool SheetCalculator::mayClaim(Key k) const {
    const ParsedFormula* form = formAt(k);
    return !form || !form->ok() || !givesOneValue(form->tree());
}

FormulaValue SheetCalculator::evaluateHere(Key k) {
    if (m_computed.isEmpty() || !m_computed.contains(k))
        return evaluateCell(k);
    std::vector<CellRange> reads;
    m_readSink = &reads;
    FormulaValue result = evaluateCell(k);
    m_readSink = nullptr;
    const auto order = [](const CellRange& a, const CellRange& b) {
        return std::tuple(a.sheet(), a.top(), a.left(), a.bottom(), a.right()) <
               std::tuple(b.sheet(), b.top(), b.left(), b.bottom(), b.right());
    };
    std::sort(reads.begin(), reads.end(), order);
    reads.erase(std::unique(reads.begin(), reads.end()), reads.end());
    const auto known = m_computedReads.constFind(k);
    if (known == m_computedReads.cend() || *known != reads) {
        m_computedReads.insert(k, std::move(reads));
        m_readsChanged.append(k);
    }
    return result;
}

void SheetCalculator::noteComputedReference(const CellRange& range) const {
    if (!m_readSink)
        return;
    std::vector<CellRange>& reads = *m_readSink;
    const CellRange read{CellRef{range.left(), range.top(), range.sheet()},
                         CellRef{range.right(), range.bottom(), range.sheet()}};
    if (!reads.empty() && reads.back() == read)
        return;
    reads.push_back(read);
    if (reads.size() <= kMaxComputedReads)
        return;
    // Too many to keep apart: the block holding those of each sheet.
    std::vector<CellRange> blocks;
    for (const CellRange& r : reads) {
        auto b = std::find_if(blocks.begin(), blocks.end(), [&](const CellRange& x) {
            return x.sheet().compare(r.sheet(), Qt::CaseInsensitive) == 0;
        });
        if (b == blocks.end()) {
            blocks.push_back(r);
            continue;
        }
        *b = CellRange{
            CellRef{std::min(b->left(), r.left()), std::min(b->top(), r.top()), b->sheet()},
            CellRef{std::max(b->right(), r.right()), std::max(b->bottom(), r.bottom()), b->sheet()}};
    }
    reads = std::move(blocks);
}

char SheetCalculator::keepAside(FormulaValue&& result, FormulaValue& into, bool noRoom) const {
    // Stopped: the result may be cut short, and is not kept.
    if (stopped())
        return kPending;
    if (noRoom ||
        (EvaluationBudget::Share::sharing() && !EvaluationBudget::Share::keep(result.heldElements())))
        return kSetAside;
    into = std::move(result);
    return kEvaluated;
}

void SheetCalculator::dropKeptResults(qsizetype from, std::vector<FormulaValue>& results, std::vector<char>& ready) {
    for (size_t i = size_t(from); i < results.size(); ++i) {
        if (ready[i] == kEvaluated && results[i].heldElements() > 0) {
            results[i] = FormulaValue();
            ready[i] = kSetAside;
        }
    }
}

bool SheetCalculator::evaluateByBlock(const DependencyGraph::Order& order, qsizetype from, qsizetype size,
                                      std::vector<FormulaValue>& results, std::vector<char>& ready,
                                      std::vector<std::pair<int, quint32>>& byBlock, quint64 batchId,
                                      EvaluationBudget::Pool& pool) {
    // The batch's cells by grid block, in the order they come within each.
    byBlock.resize(size_t(size));
    for (qsizetype i = 0; i < size; ++i) {
        const Key k = m_graph.keyOf(order.ordered[size_t(from + i)]);
        byBlock[size_t(i)] = {DependencyGraph::rowOf(k) / Sheet::kRowsPerBlock, quint32(i)};
    }
    if (!std::is_sorted(byBlock.begin(), byBlock.end()))
        std::sort(byBlock.begin(), byBlock.end());
    struct BlockCells {
        CellGrid::Block* block;
        size_t begin, end; // in byBlock
    };
    std::vector<BlockCells> blocks;
    for (size_t j = 0; j < byBlock.size(); ++j) {
        if (j == 0 || byBlock[j].first != byBlock[j - 1].first)
            blocks.push_back(BlockCells{nullptr, j, j});
        ++blocks.back().end;
    }
    // Too few blocks to give every thread some: the caller shares out cells.
    if (qsizetype(blocks.size()) < std::max(2, ParallelFor::threadCount()))
        return false;
    // Handed out here, on one thread; each then belongs to the thread that takes it.
    for (BlockCells& b : blocks)
        b.block = m_cells.resultBlock(byBlock[b.begin].first);
    ParallelFor::run(qsizetype(blocks.size()), 1, [&](qsizetype lo, qsizetype hi) {
        ResultWriter writer(m_cells, m_budget, m_progress); // its texts; blocks come from the list
        const EvaluationBudget::Share share(pool, ParallelFor::sharers());
        SetAsideForms setAside(batchId);
        AsideCount counted(m_progress, poll());
        for (qsizetype b = lo; b < hi; ++b) {
            const BlockCells& cells = blocks[size_t(b)];
            for (size_t j = cells.begin; j < cells.end; ++j) {
                const size_t i = byBlock[j].second;
                const Key k = m_graph.keyOf(order.ordered[size_t(from) + i]);
                if (m_volatile.contains(k))
                    continue;
                const ParsedFormula* form = formAt(k);
                if (setAside.untried(form)) {
                    ready[i] = kSetAside;
                    continue;
                }
                FormulaValue result = evaluateCell(k);
                // Stopped: the result may be cut short, and is not written.
                if (stopped())
                    continue;
                const bool noRoom = EvaluationBudget::setAside();
                Cell* cell = !noRoom && cells.block && !result.isArray()
                                 ? cells.block->storedCell(DependencyGraph::rowOf(k) % Sheet::kRowsPerBlock,
                                                           DependencyGraph::colOf(k))
                                 : nullptr;
                setAside.note(form, noRoom);
                if (!cell) {
                    ready[i] = keepAside(std::move(result), results[i], noRoom);
                } else {
                    ready[i] = writer.write(*cell, result, m_trackChanges) ? kWritten : kWrittenUnchanged;
                }
                if (isComputed(ready[i]))
                    counted.one();
            }
        }
    });
    return true;
}

void SheetCalculator::writeResult(ResultWriter& writer, Key k, const FormulaValue& v) {
    if (v.isArray()) {
        spillArray(v.arrayValue(), k);
        return;
    }
    clearSpill(k);
    m_graph.removeClaim(k);
    setComputed(writer, k, v);
}

// Results are written typed: ="123" stays a text, ="#N/A" a text, not an
// error. A formula whose value is a blank cell shows 0, as its readers then
// read it, the way a blank element of an array result does.
void SheetCalculator::setComputed(ResultWriter& writer, Key k, const FormulaValue& v) {
    Cell* cell = writer.cell(DependencyGraph::rowOf(k), DependencyGraph::colOf(k));
    Q_ASSERT(cell); // a formula's cell is stored
    // Only a request that reports changes needs to know whether it is one.
    if (writer.write(cell ? *cell : cellAt(k), v, m_trackChanges))
        noteChanged(k);
}

// An array keeps its claim while it is circular: what reads the area it
// spilled into still reads it, so a cycle through that area stays one rather
// than coming and going with the spill, round after round.
void SheetCalculator::markCircular(ResultWriter& writer, Key k) {
    clearSpill(k);
    m_circular.insert(k);
    setComputed(writer, k, FormulaError(FormulaError::CircularReference));
}

void SheetCalculator::spillArray(const FormulaArray& array, Key origin) {
    clearSpill(origin);
    const int col0 = DependencyGraph::colOf(origin);
    const int row0 = DependencyGraph::rowOf(origin);
    const qsizetype width = array.columnCount();
    if (array.elementCount() == 0) {
        m_graph.removeClaim(origin);
        cellAt(origin).setResult(CellValue::fromText(QString()));
        noteChanged(origin);
        m_spills.setEmpty(origin);
        return;
    }
    const qint64 lastRow = qint64(row0) + array.rowCount() - 1;
    const qint64 lastCol = qint64(col0) + width - 1;
    const DependencyGraph::Area claim{col0, row0, int(std::min<qint64>(lastCol, kMaxColumns - 1)),
                                      int(std::min<qint64>(lastRow, kMaxRows - 1))};
    // Every target is tested before anything is written. A blocked array
    // still claims its area, so that it tries again when the cells in its
    // way change, but none of its results are there to be read.
    QSet<Key> displaced;
    // A spill reading another's area, directly or through other formulas,
    // that meets that area is a cycle, whichever of the two is evaluated first.
    const auto reads = [&](Key reader, const DependencyGraph::Area& area) { return m_graph.reads(reader, area); };
    ArraySpills::Fit fit = ArraySpills::Fit::Blocked;
    const bool inGrid = lastRow < kMaxRows && lastCol < kMaxColumns;
    const bool withinBudget = inGrid && m_spills.withinBudget(array);
    // Past what the workbook's cells may hold the calculation stops: more
    // spills of that size would only fill memory.
    if (inGrid && !withinBudget && m_progress) {
        const qint64 bytes = m_budget ? m_budget->inputBytes() : 0;
        m_progress->requestStop(
            QStringLiteral("The formulas' results would fill more than %L1 cells, the most this workbook's "
                           "cells may hold.")
                .arg(InputBudget::allowance(InputBudget::Kind::Cells, bytes) + ArraySpills::kResultCells));
    }
    if (withinBudget) {
        // A spill over cells it reads would read its own results: a cycle too,
        // found before it is written, not by the claim it would leave. Only
        // its own references are looked at here, as every spill passes here.
        const bool overItself = (claim.right > claim.left || claim.bottom > claim.top) && [&] {
            const QList<Key> readers = m_graph.readersOf(claim);
            return std::binary_search(readers.cbegin(), readers.cend(), origin);
        }();
        fit = overItself ? ArraySpills::Fit::Cycle : m_spills.fits(m_cells, array, origin, claim, reads, displaced);
    }
    const bool blocked = fit != ArraySpills::Fit::Fits;
    m_graph.setClaim(origin, claim, blocked);
    if (blocked) {
        const FormulaError::Kind why =
            fit == ArraySpills::Fit::Cycle ? FormulaError::CircularReference : FormulaError::Spill;
        cellAt(origin).setResult(FormulaValue(FormulaError(why)).toCellValue());
        noteChanged(origin);
        return;
    }
    for (Key other : displaced) {
        clearSpill(other);
        cellAt(other).setResult(FormulaValue(FormulaError(FormulaError::Spill)).toCellValue());
        noteChanged(other);
        m_displaced.append(other);
    }
    growTo(int(lastRow), int(lastCol));
    m_spills.write(m_cells, array, origin, claim, changedList());
}

const Sheet* SheetCalculator::gridFor(const QString& sheet) const {
    if (sheet.isEmpty() || isThisSheet(sheet))
        return &m_cells;
    auto it = m_sheetIndex.constFind(sheet);
    if (it == m_sheetIndex.cend())
        it = m_sheetIndex.constFind(sheet.toLower());
    if (it != m_sheetIndex.cend())
        return &m_sheets[*it];
    return m_books.isEmpty() ? nullptr : ExternalBook::find(m_books, sheet);
}

FormulaValue SheetCalculator::cellValue(const CellRef& ref) const {
    const Sheet* grid = gridFor(ref.sheet);
    if (!grid || ref.col < 0 || ref.row < 0)
        return FormulaError::InvalidReference;
    return FormulaValue::fromCell(grid->cellAt(ref.row, ref.col));
}

bool SheetCalculator::holdsFormula(const CellRef& ref) const {
    const Sheet* grid = gridFor(ref.sheet);
    if (!grid || ref.col < 0 || ref.row < 0)
        return false;
    const Cell& cell = grid->cellAt(ref.row, ref.col);
    return cell.hasFormula() || cell.isSpillResult();
}

void SheetCalculator::appendValues(const CellRange& range, QList<FormulaValue>& out) const {
    const Sheet* grid = gridFor(range.sheet());
    if (!grid)
        return;
    out.reserve(out.size() + range.cellCount());
    if (range.top() >= 0 && range.left() >= 0) {
        // Run by run over what the grid stores (no search per row), blanks
        // between them.
        const qsizetype width = qsizetype(range.right()) - range.left() + 1;
        const qsizetype start = out.size();
        const auto fillTo = [&](qsizetype offset) {
            while (out.size() < start + offset)
                out.append(FormulaValue());
        };
        grid->forEachStoredRunIn(range.top(), range.left(), range.bottom(), range.right(),
                                 [&](int r, int first, std::span<const Cell> cells) {
                                     fillTo(qsizetype(r - range.top()) * width + (first - range.left()));
                                     for (const Cell& cell : cells)
                                         out.append(FormulaValue::fromCell(cell));
                                 });
        fillTo(width * (qsizetype(range.bottom()) - range.top() + 1));
        return;
    }
    for (int r = range.top(); r <= range.bottom(); ++r) {
        const Sheet::RowView row = grid->storedRow(r);
        for (int c = range.left(); c <= range.right(); ++c) {
            if (r < 0 || c < 0)
                out.append(FormulaError::InvalidReference);
            else if (size_t(c) >= row.size())
                out.append(FormulaValue());
            else
                out.append(FormulaValue::fromCell(row[size_t(c)]));
        }
    }
}

// As appendValues, the cells read in place.
qsizetype SheetCalculator::visitValues(const CellRange& range, const ValueVisitor& visit) const {
    const Sheet* grid = gridFor(range.sheet());
    if (!grid)
        return 0;
    if (range.top() < 0 || range.left() < 0)
        return CellResolver::visitValues(range, visit);
    const qsizetype width = qsizetype(range.right()) - range.left() + 1;
    const ValueView blank;
    qsizetype at = 0;
    const auto blanksTo = [&](qsizetype offset) {
        for (; at < offset; ++at)
            visit(blank);
    };
    FormulaValue spare;
    grid->forEachStoredRunIn(range.top(), range.left(), range.bottom(), range.right(),
                             [&](int r, int first, std::span<const Cell> cells) {
                                 blanksTo(qsizetype(r - range.top()) * width + (first - range.left()));
                                 for (const Cell& cell : cells) {
                                     visit(ValueView::ofCell(cell, spare));
                                     ++at;
                                 }
                             });
    blanksTo(width * (qsizetype(range.bottom()) - range.top() + 1));
    return at;
}

void SheetCalculator::appendNumbers(const CellRange& range, QList<double>& out) const {
    const Sheet* grid = gridFor(range.sheet());
    if (!grid)
        return;
    grid->forEachStoredCellIn(range.top(), range.left(), range.bottom(), range.right(),
                              [&](int, int, const Cell& cell) {
                                  if (const auto n = FormulaValue::numberFromCell(cell))
                                      out.append(*n);
                              });
}

// Row by row over the stored cells only: no value is built for the cells
// that hold none, and a whole column costs what the sheet holds.
std::optional<FormulaError> SheetCalculator::firstError(const CellRange& range) const {
    const Sheet* grid = gridFor(range.sheet());
    if (!grid)
        return FormulaError(FormulaError::InvalidReference);
    std::optional<FormulaError> found;
    grid->forEachStoredRunIn(std::max(range.top(), 0), std::max(range.left(), 0), range.bottom(), range.right(),
                             [&](int, int, std::span<const Cell> cells) {
                                 for (size_t i = 0; i < cells.size() && !found; ++i) {
                                     const Cell& cell = cells[i];
                                     if (cell.isDefault())
                                         continue;
                                     if (const FormulaValue v = FormulaValue::fromCell(cell); v.isError())
                                         found = v.errorValue();
                                 }
                             });
    return found;
}

std::optional<int> SheetCalculator::storedRows(const QString& sheet) const {
    const Sheet* grid = gridFor(sheet);
    return grid ? std::optional<int>(grid->rowCount()) : std::nullopt;
}

std::optional<CellRange> SheetCalculator::clipToStored(const CellRange& range) const {
    const Sheet* grid = gridFor(range.sheet());
    if (!grid || grid->rowCount() == 0)
        return std::nullopt;
    const int left = std::max(range.left(), 0), top = std::max(range.top(), 0);
    const int right = std::min(range.right(), grid->columnCount() - 1);
    const int bottom = std::min(range.bottom(), grid->rowCount() - 1);
    if (left > right || top > bottom)
        return std::nullopt;
    return CellRange{CellRef{left, top, range.sheet()}, CellRef{right, bottom, range.sheet()}};
}

// Recalculation writes only formula cells and blank or spilled cells, so a
// range of plain values keeps them until the next edit. Rows past the grid
// are blank and stay so unless a spill grows the grid into them, which
// clears the memo.
bool SheetCalculator::isStable(const CellRange& range) const {
    const Sheet* grid = gridFor(range.sheet());
    if (!grid)
        return false;
    // Other sheets stay as they were handed over.
    if (grid != &m_cells)
        return true;
    if (range.top() < 0 || range.left() < 0)
        return false;
    const int bottom = std::min(range.bottom(), grid->rowCount() - 1);
    if (bottom < range.top())
        return true;
    // Every cell of the range holds a plain value: each row is one stored run.
    const qint64 width = qint64(range.right()) - range.left() + 1;
    qint64 covered = 0;
    bool stable = true;
    grid->forEachStoredRunIn(range.top(), range.left(), bottom, range.right(),
                             [&](int row, int first, std::span<const Cell> cells) {
                                 covered += qint64(cells.size());
                                 for (size_t i = 0; i < cells.size() && stable; ++i) {
                                     // A formula's cell is known by its place, never read: while a
                                     // level is evaluated, another thread may be writing its result
                                     // (a running total gathers ahead of its own rows).
                                     const Cell& cell = cells[i];
                                     stable = !m_graph.hasFormula(DependencyGraph::key(first + int(i), row)) &&
                                              cell.kind() != CellKind::Empty && !cell.hasFormula() &&
                                              !cell.isSpillResult();
                                 }
                             });
    return stable && covered == width * (qint64(bottom) - range.top() + 1);
}

// While the levels of an order are evaluated, with no array claiming cells,
// nothing spilled and no cycle marked, a formula's precedents are written
// before it and nothing later in the pass writes them again. Spilled cells
// and array formulas are left to the direct reading.
bool SheetCalculator::isFinal(const CellRange& range) const {
    if (!m_inOrder || m_graph.hasClaims() || !m_spills.isEmpty() || !m_circular.isEmpty() || !m_pinned.isEmpty() ||
        !m_displaced.isEmpty() || !m_arrays.isEmpty())
        return false;
    const Sheet* grid = gridFor(range.sheet());
    if (!grid || range.top() < 0 || range.left() < 0)
        return false;
    bool final = true;
    if (grid == &m_cells) {
        grid->forEachStoredRunIn(range.top(), range.left(), std::min(range.bottom(), grid->rowCount() - 1),
                                 range.right(), [&](int, int, std::span<const Cell> cells) {
                                     for (const Cell& cell : cells)
                                         if (cell.isSpillResult() || cell.isArrayFormula())
                                             final = false;
                                 });
    }
    if (final)
        m_memoReadFinal.on.store(true, std::memory_order_relaxed);
    return final;
}

bool SheetCalculator::isFinalBlank(const CellRange& range) const {
    if (!m_inOrder || m_graph.hasClaims() || !m_spills.isEmpty() || !m_circular.isEmpty() ||
        !m_displaced.isEmpty() || !m_arrays.isEmpty())
        return false;
    if (gridFor(range.sheet()) != &m_cells || range.top() < 0 || range.left() < 0)
        return false;
    bool blank = true;
    m_cells.forEachStoredRunIn(range.top(), range.left(), std::min(range.bottom(), m_cells.rowCount() - 1),
                               range.right(), [&](int row, int first, std::span<const Cell> cells) {
                                   for (size_t i = 0; i < cells.size() && blank; ++i) {
                                       // A formula's cell is known by its place, never read (see isStable).
                                       const Cell& cell = cells[i];
                                       blank = !m_graph.hasFormula(DependencyGraph::key(first + int(i), row)) &&
                                               cell.kind() == CellKind::Empty && !cell.hasFormula() &&
                                               !cell.isSpillResult();
                                   }
                               });
    if (blank)
        m_memoReadFinal.on.store(true, std::memory_order_relaxed);
    return blank;
}

// A name in the scope of the sheet being calculated, then in the workbook's;
// "Sheet!Name" looks in that sheet's scope first. A name scoped to another
// sheet is not found without that sheet's prefix (#NAME?, as elsewhere).
const NamedRange* SheetCalculator::findName(const QString& qualified) const {
    QString sheet = m_currentSheetName;
    QString name = qualified;
    if (const qsizetype bang = qualified.lastIndexOf(u'!'); bang > 0) {
        sheet = qualified.left(bang);
        name = qualified.mid(bang + 1);
        // A sheet the workbook lacks has no names, and its name no fallback.
        if (!isThisSheet(sheet) && !m_sheetIndex.contains(sheet) && !m_sheetIndex.contains(sheet.toLower()))
            return nullptr;
    }
    const auto named = [&](const NamedRange& n) { return n.name.compare(name, Qt::CaseInsensitive) == 0; };
    for (const NamedRange& n : m_names) {
        const std::optional<QString> scope = n.scope();
        if (scope && named(n) && scope->compare(sheet, Qt::CaseInsensitive) == 0)
            return &n;
    }
    for (const NamedRange& n : m_names) {
        if (!n.scope() && named(n))
            return &n;
    }
    // "Sheet2.NAME", as the OpenDocument form qualifies a sheet's name.
    if (qualified.lastIndexOf(u'!') < 0) {
        for (qsizetype dot = name.indexOf(u'.'); dot > 0; dot = name.indexOf(u'.', dot + 1)) {
            QString prefix = name.left(dot);
            if (prefix.startsWith(u'$'))
                prefix.remove(0, 1);
            if (!prefix.isEmpty() && (isThisSheet(prefix) || m_sheetIndex.contains(prefix.toLower())))
                if (const NamedRange* n = findName(prefix + u'!' + name.mid(dot + 1)))
                    return n;
        }
    }
    return nullptr;
}

QStringList SheetCalculator::sheetsBetween(const QString& first, const QString& last) const {
    const auto indexOf = [&](const QString& name) {
        const auto it = m_sheetIndex.constFind(name);
        return it != m_sheetIndex.cend() ? *it : m_sheetIndex.value(name.toLower(), -1);
    };
    const int a = indexOf(first), b = indexOf(last);
    if (a < 0 || b < 0)
        return {};
    QStringList names;
    for (int i = std::min(a, b); i <= std::max(a, b); ++i)
        names.append(m_sheets[i].name);
    return names;
}

std::optional<CellRange> SheetCalculator::resolveNamedRange(const QString& name) const {
    const NamedRange* n = findName(name);
    if (!n || n->formula)
        return std::nullopt;
    const QString sheet = n->sheetName && n->sheetName->compare(m_currentSheetName, Qt::CaseInsensitive) != 0
                              ? *n->sheetName
                              : QString();
    return CellRange{CellRef{n->startCol, n->startRow, sheet}, CellRef{n->endCol, n->endRow, sheet}};
}

std::optional<QString> SheetCalculator::namedFormula(const QString& name) const {
    const NamedRange* n = findName(name);
    return n ? n->formula : std::nullopt;
}

std::optional<NameBase> SheetCalculator::namedFormulaBase(const QString& name) const {
    const NamedRange* n = findName(name);
    return n && n->formula ? n->base : std::nullopt;
}
