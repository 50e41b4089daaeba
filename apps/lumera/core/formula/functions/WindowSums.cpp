#include "formula/functions/WindowSums.h"

#include "formula/RangeMemo.h"
#include "formula/functions/RunningPrefix.h"
#include "model/DecimalRounding.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace {

// Columns wider than this are read directly: a window of them is rarely
// asked, and each row of the prefix would hold many cells.
constexpr int kMaxWidth = 16;
// Exact sums stay below 2^kMaxUnitBits units, far inside the 128 bits held,
// so that doubling them for the middles between doubles cannot overflow.
constexpr int kMaxUnitBits = 118;
// Scales below this could round a total into the subnormal numbers, where
// scaling a rounded double by a power of two is no longer exact.
constexpr int kMinScale = -1000;
// Steps of a block whose spread of sums is kept whole.
constexpr size_t kBlock = 64;

// x, a finite number other than zero, as a whole number times 2^exponent
// with the whole number odd.
struct Binary {
    qint64 odd;
    int exponent;
};
Binary binaryOf(double x) {
    int e = 0;
    const double f = std::frexp(std::fabs(x), &e); // [0.5, 1)
    quint64 m = quint64(std::ldexp(f, 53));
    const int zeros = std::countr_zero(m);
    m >>= zeros;
    return {x < 0 ? -qint64(m) : qint64(m), e - 53 + zeros};
}

__int128 unitsOf(double x, int scale) {
    if (x == 0)
        return 0;
    const Binary b = binaryOf(x);
    return __int128(b.odd) << (b.exponent - scale);
}

__int128 magnitude(__int128 x) {
    return x < 0 ? -x : x;
}

} // namespace

double WindowSums::rounded(__int128 units, int scale) {
    // The conversion rounds once, to nearest and ties to even; the scaling by
    // a power of two is exact in the normal range.
    return std::ldexp(double(units), scale);
}

bool WindowSums::roundsAlike(__int128 units, int scale, double margin) {
    if (margin == 0)
        return true;
    const double d = rounded(units, scale);
    if (d == 0 || std::ilogb(d) - 52 < scale) {
        // A double this near zero holds the total exactly (it is a whole
        // multiple of 2^scale below 2^53 of them); the middles around it lie
        // at least a quarter of its unit away.
        const double unit = d == 0 ? std::numeric_limits<double>::denorm_min() : std::ldexp(1.0, std::ilogb(d) - 52);
        return margin < unit / 4;
    }
    // In quarter units of 2^scale, where the doubles around d and the middles
    // between them are whole numbers.
    const auto quarters = [&](double x) { return __int128(std::ldexp(x, 2 - scale)); };
    const __int128 at = units * 4;
    const __int128 slack = __int128(std::ceil(std::ldexp(margin, 2 - scale)));
    const __int128 here = quarters(d);
    const __int128 above = (here + quarters(std::nextafter(d, std::numeric_limits<double>::infinity()))) / 2;
    const __int128 below = (here + quarters(std::nextafter(d, -std::numeric_limits<double>::infinity()))) / 2;
    return at + slack < above && at - slack > below;
}

bool WindowSums::build(const CellResolver& cells, const QString& sheet, int left, int width, int extent) {
    m_width = width;
    m_extent = extent;
    const RunningLine line{sheet, 0, left, width, false};
    for (qint64 at = 0; at < extent;) {
        const qint64 next = line.settledUntil(cells, at, extent);
        if (next >= extent)
            break;
        m_unstable.push_back(qint32(next));
        // Mostly formulas or blanks: nothing to keep.
        if (qint64(m_unstable.size()) * 2 > extent)
            return false;
        at = next + 1;
    }

    // The numbers cell by cell (0 for any other value), and the finest power
    // of two they are all whole multiples of.
    std::vector<double> numbers;
    numbers.reserve(size_t(qint64(extent) * width));
    int scale = std::numeric_limits<int>::max();
    double total = 0;
    bool finite = true;
    const auto visit = [&](const ValueView& v) {
        const qint64 cell = qint64(numbers.size());
        double x = 0;
        if (v.type() == FormulaValue::Type::Error) {
            m_errorCells.push_back(cell);
            m_errors.push_back(v.toValue().errorValue());
            numbers.push_back(std::numeric_limits<double>::quiet_NaN());
            return;
        }
        if (v.type() == FormulaValue::Type::Number || v.type() == FormulaValue::Type::Bool) {
            x = v.numberValue();
            if (!std::isfinite(x))
                finite = false;
            else if (x != 0)
                scale = std::min(scale, binaryOf(x).exponent);
            total += std::fabs(x);
        } else {
            numbers.push_back(std::numeric_limits<double>::quiet_NaN());
            return;
        }
        numbers.push_back(x);
    };
    // Steps that may change are not read at all: another thread may be
    // writing a formula's result there.
    qint64 from = 0;
    for (const qint32 unsettled : m_unstable) {
        if (unsettled > from)
            cells.visitValues(line.steps(from, unsettled), visit);
        numbers.insert(numbers.end(), size_t(width), std::numeric_limits<double>::quiet_NaN());
        from = unsettled + 1;
    }
    if (from < extent)
        cells.visitValues(line.steps(from, extent), visit);
    if (!finite || qint64(numbers.size()) != qint64(extent) * width)
        return false;
    if (scale == std::numeric_limits<int>::max())
        scale = 0;
    // The magnitude's sum, rounded up, bounds every exact sum.
    if (scale < kMinScale || !std::isfinite(total) || std::ilogb(total * (1 + 0x1p-40)) + 1 - scale > kMaxUnitBits)
        return false;
    m_scale = scale;

    const size_t steps = size_t(extent);
    m_sums.resize(steps + 1);
    m_magnitudes.resize(steps + 1);
    m_numbers.resize(steps + 1);
    m_nonzero.resize(steps + 1);
    m_lastStep.resize(steps);
    m_lastValue.resize(steps);
    __int128 sum = 0, magnitudes = 0;
    qint32 count = 0, nonzero = 0, lastStep = -1;
    double lastValue = 0;
    size_t cell = 0;
    for (size_t s = 0; s < steps; ++s) {
        m_sums[s] = sum;
        m_magnitudes[s] = magnitudes;
        m_numbers[s] = count;
        m_nonzero[s] = nonzero;
        for (int c = 0; c < width; ++c, ++cell) {
            const double x = numbers[cell];
            if (std::isnan(x)) // an error or a value that is no number
                continue;
            ++count;
            if (x == 0)
                continue;
            const __int128 units = unitsOf(x, scale);
            sum += units;
            magnitudes += magnitude(units);
            ++nonzero;
            lastStep = qint32(s);
            lastValue = x;
        }
        m_lastStep[s] = lastStep;
        m_lastValue[s] = lastValue;
    }
    m_sums[steps] = sum;
    m_magnitudes[steps] = magnitudes;
    m_numbers[steps] = count;
    m_nonzero[steps] = nonzero;

    m_near.resize(steps + 1);
    for (size_t i = 0; i <= steps; ++i) {
        m_near[i] = rounded(m_sums[i], scale);
        m_largest = std::max(m_largest, std::fabs(m_near[i]));
    }
    // The highest and lowest of each block, then of runs of 2^k blocks.
    const size_t blocks = (steps + 1 + kBlock - 1) / kBlock;
    m_highs.assign(1, std::vector<double>(blocks, -std::numeric_limits<double>::infinity()));
    m_lows.assign(1, std::vector<double>(blocks, std::numeric_limits<double>::infinity()));
    for (size_t i = 0; i <= steps; ++i) {
        m_highs[0][i / kBlock] = std::max(m_highs[0][i / kBlock], m_near[i]);
        m_lows[0][i / kBlock] = std::min(m_lows[0][i / kBlock], m_near[i]);
    }
    for (size_t span = 1; span * 2 <= blocks; span *= 2) {
        const std::vector<double>& highs = m_highs.back();
        const std::vector<double>& lows = m_lows.back();
        std::vector<double> nextHighs(blocks - span * 2 + 1), nextLows(blocks - span * 2 + 1);
        for (size_t b = 0; b + span * 2 <= blocks; ++b) {
            nextHighs[b] = std::max(highs[b], highs[b + span]);
            nextLows[b] = std::min(lows[b], lows[b + span]);
        }
        m_highs.push_back(std::move(nextHighs));
        m_lows.push_back(std::move(nextLows));
    }
    return true;
}

double WindowSums::spread(int from, int to) const {
    double high = -std::numeric_limits<double>::infinity(), low = std::numeric_limits<double>::infinity();
    const auto take = [&](size_t a, size_t b) { // m_near[a, b)
        for (size_t i = a; i < b; ++i) {
            high = std::max(high, m_near[i]);
            low = std::min(low, m_near[i]);
        }
    };
    const size_t a = size_t(from), b = size_t(to) + 1;
    const size_t firstWhole = (a + kBlock - 1) / kBlock, endWhole = b / kBlock;
    if (firstWhole >= endWhole) {
        take(a, b);
    } else {
        take(a, firstWhole * kBlock);
        take(endWhole * kBlock, b);
        const size_t count = endWhole - firstWhole;
        const int level = std::bit_width(count) - 1;
        const size_t span = size_t(1) << level;
        high = std::max({high, m_highs[size_t(level)][firstWhole], m_highs[size_t(level)][endWhole - span]});
        low = std::min({low, m_lows[size_t(level)][firstWhole], m_lows[size_t(level)][endWhole - span]});
    }
    // Each double is within 2^-53 of its sum, every sum within m_largest.
    return (high - low) * (1 + 0x1p-40) + m_largest * 0x1p-50;
}

std::optional<WindowSums::Totals> WindowSums::totals(int top, int bottom, bool withSum) const {
    bottom = std::min(bottom, m_extent - 1);
    if (top > bottom)
        return std::nullopt;
    if (const auto it = std::lower_bound(m_unstable.begin(), m_unstable.end(), top);
        it != m_unstable.end() && *it <= bottom)
        return std::nullopt;
    Totals t;
    const auto error = std::lower_bound(m_errorCells.begin(), m_errorCells.end(), qint64(top) * m_width);
    if (error != m_errorCells.end() && *error < qint64(bottom + 1) * m_width)
        t.error = m_errors[size_t(error - m_errorCells.begin())];
    t.numbers = m_numbers[size_t(bottom) + 1] - m_numbers[size_t(top)];
    if (!withSum || t.error)
        return t;
    const qint64 m = m_nonzero[size_t(bottom) + 1] - m_nonzero[size_t(top)];
    if (m == 0)
        return t; // CompensatedSum of nothing: 0
    const __int128 exact = m_sums[size_t(bottom) + 1] - m_sums[size_t(top)];
    const __int128 magnitudes = m_magnitudes[size_t(bottom) + 1] - m_magnitudes[size_t(top)];
    const double held = m_lastValue[size_t(bottom)];
    Q_ASSERT(m_lastStep[size_t(bottom)] >= top);
    // CompensatedSum folds every number but the last held back into its sum
    // and error. With f folds over numbers of magnitudes adding up to A, each
    // fold's own error is at most u = 2^-53 of the running sum (so at most uA),
    // and exact; their running total rounds by at most u of itself each time,
    // which leaves sum + error within f²u²A of the exact total. The last
    // fold adds at most another (f + 2)u²A. Numbers whose magnitudes add up
    // below 2^53 units add without rounding at all.
    double before = 0, after = 0;
    if (magnitudes >= (__int128(1) << 53)) {
        const double f = double(m - 1);
        // Every running sum lies within the magnitudes' sum, and within the
        // spread of the exact sums from the window's start.
        const double a = std::min(std::ldexp(double(magnitudes), m_scale) * (1 + 0x1p-30),
                                  spread(top, bottom + 1));
        before = f * f * 0x1p-106 * a * 1.01;
        after = m == 1 ? 0 : (f * f + f + 2) * 0x1p-106 * a * 1.01;
    }
    // The held number cancelling what comes before it (as = sees it) gives 0.
    const __int128 folded = exact - unitsOf(held, m_scale);
    if (!roundsAlike(folded, m_scale, before))
        return std::nullopt;
    if (DecimalRounding::same(rounded(folded, m_scale), -held)) {
        t.sum = 0.0;
        return t;
    }
    if (!roundsAlike(exact, m_scale, after))
        return std::nullopt;
    t.sum = rounded(exact, m_scale);
    return t;
}

std::optional<WindowSums::Totals> WindowSums::of(const CellResolver& cells, const CellRange& range, bool withSum) {
    RangeMemo* memo = cells.rangeMemo();
    if (!memo || range.rowCount() < 2 || range.columnCount() > kMaxWidth || range.top() < 0 || range.left() < 0 ||
        range.cellCount() < kMinimumCells)
        return std::nullopt;
    const QString& sheet = range.sheet();
    const std::optional<int> extent = cells.storedRows(sheet);
    if (!extent || range.top() >= *extent)
        return std::nullopt;
    const CellRange key{CellRef{range.left(), 0, sheet}, CellRef{range.right(), 0, sheet}};
    static const QString kDetail = QStringLiteral("window");
    std::shared_ptr<const WindowSums> kept = memo->find<WindowSums>(key, RangeMemo::Kind::Window, kDetail);
    if (!kept) {
        // Columns asked about once are read directly: cheaper than kept.
        bool first = false;
        memo->findOrBuild<bool>(key, RangeMemo::Kind::Asked, kDetail, [&]() -> RangeMemo::Sized {
            first = true;
            return {std::make_shared<bool>(true), 0};
        });
        if (first)
            return std::nullopt;
        kept = memo->findOrBuild<WindowSums>(key, RangeMemo::Kind::Window, kDetail, [&]() -> RangeMemo::Sized {
            std::shared_ptr<WindowSums> made(new WindowSums);
            if (!made->build(cells, sheet, range.left(), range.columnCount(), *extent))
                return {};
            const qint64 steps = made->m_extent + 1;
            return {made, steps * qint64(2 * sizeof(__int128) + 3 * sizeof(qint32) + sizeof(double)) +
                              qint64(made->m_errorCells.size() * (sizeof(qint64) + sizeof(FormulaError)))};
        });
        if (!kept)
            return std::nullopt;
    }
    if (kept->m_extent != *extent)
        return std::nullopt;
    return kept->totals(range.top(), range.bottom(), withSum);
}
