/*
 * Maps item indexes to positions and back along one axis. The constructor merges custom and zero
 * sizes into three parallel arrays sorted by index, and lays down where each exception starts.
 * Lookups then binary-search the nearest exception and cover the plain items after it by
 * multiplying with the default size. Nothing changes the arrays after construction, so they stay
 * in step.
 */
#include "grid/GridAxis.h"

#include <algorithm>
#include <cmath>

GridAxis::GridAxis(int count, double defaultSize, double origin, const QMap<int, double>& sizes,
                   std::vector<int> zeroes)
    : m_count(std::max(count, 0)), m_default(std::max(defaultSize, 0.0)), m_origin(origin) {
    if (!std::is_sorted(zeroes.begin(), zeroes.end())) // filtered rows come in order
        std::sort(zeroes.begin(), zeroes.end());
    zeroes.erase(std::unique(zeroes.begin(), zeroes.end()), zeroes.end());
    m_index.reserve(zeroes.size() + size_t(sizes.size()));
    m_size.reserve(m_index.capacity());
    // Merge the two ascending lists; a zero wins over a custom size.
    auto zero = zeroes.cbegin();
    auto custom = sizes.cbegin();
    const auto push = [this](int index, double size) {
        if (index < 0)
            return;
        m_index.push_back(index);
        m_size.push_back(size);
    };
    while (zero != zeroes.cend() || custom != sizes.cend()) {
        if (custom == sizes.cend() || (zero != zeroes.cend() && *zero <= custom.key())) {
            // The custom size of an index that is also zeroed is passed over here, so no index
            // enters twice.
            if (custom != sizes.cend() && custom.key() == *zero)
                ++custom;
            push(*zero++, 0);
        } else {
            const double s = custom.value();
            // A size equal to the default needs no exception.
            if (s != m_default)
                push(custom.key(), std::max(s, 0.0));
            ++custom;
        }
    }
    m_start.resize(m_index.size());
    double pos = m_origin;
    int next = 0;
    // With origin 0, default 20, item 2 sized 50 and item 5 sized 0, the starts are 40 and 90 + 2
    // * 20 = 130.
    for (size_t i = 0; i < m_index.size(); ++i) {
        pos += double(m_index[i] - next) * m_default;
        m_start[i] = pos;
        pos += m_size[i];
        next = m_index[i] + 1;
    }
}

size_t GridAxis::exceptionsBefore(int index) const {
    return size_t(std::lower_bound(m_index.begin(), m_index.end(), index) - m_index.begin());
}

double GridAxis::size(int index) const {
    const size_t k = exceptionsBefore(index);
    if (k < m_index.size() && m_index[k] == index)
        return m_size[k];
    return m_default;
}

double GridAxis::position(int index) const {
    const size_t k = exceptionsBefore(index);
    if (k == 0)
        return m_origin + double(index) * m_default;
    const size_t j = k - 1;
    // In that example item 7 starts at 130 + 0 + (7 - 5 - 1) * 20 = 150.
    return m_start[j] + m_size[j] + double(index - m_index[j] - 1) * m_default;
}

int GridAxis::indexAt(double pos) const {
    // Written as a negation so that NaN also gives -1.
    if (!(pos >= m_origin) || m_count == 0)
        return -1;
    // The last exception starting at or before pos.
    const auto it = std::upper_bound(m_start.begin(), m_start.end(), pos);
    const size_t after = size_t(it - m_start.begin());
    int index = 0;
    double base = m_origin;
    if (after > 0) {
        const size_t j = after - 1;
        if (pos < m_start[j] + m_size[j])
            return m_index[j] < m_count ? m_index[j] : -1;
        index = m_index[j] + 1;
        base = m_start[j] + m_size[j];
    }
    if (m_default <= 0)
        return -1;
    // The cap is applied while still a double, as converting a quotient too large for int is
    // undefined.
    index += int(std::min(std::floor((pos - base) / m_default), double(m_count)));
    // Rounding must not step onto the next exception.
    if (after < m_index.size() && index >= m_index[after])
        index = m_index[after] - 1;
    return index < m_count ? index : -1;
}

int GridAxis::nextVisible(int index) const {
    index = std::max(index, 0);
    // Items outside the exceptions are visible here, so only an unbroken run of zero-sized
    // exceptions has to be stepped over.
    if (m_default > 0) {
        size_t k = exceptionsBefore(index);
        while (index < m_count && k < m_index.size() && m_index[k] == index && m_size[k] <= 0) {
            ++index;
            ++k;
        }
        return std::min(index, m_count);
    }
    // With a default of 0 only an exception can have a size.
    for (size_t k = exceptionsBefore(index); k < m_index.size() && m_index[k] < m_count; ++k)
        if (m_size[k] > 0)
            return m_index[k];
    return m_count;
}

size_t GridAxis::memoryBytes() const {
    return sizeof(*this) + m_index.capacity() * sizeof(int) + m_size.capacity() * sizeof(double) +
           m_start.capacity() * sizeof(double);
}
