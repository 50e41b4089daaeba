#include "formula/functions/ExactKeyIndex.h"

#include "formatkit/NumberText.h"
#include "model/TextUnits.h"

#include <bit>
#include <cmath>

QString ExactKeyIndex::keyOf(const QString& shown) const {
    const QString composed = TextUnits::nfc(shown);
    return m_cs == Qt::CaseSensitive ? composed : composed.toCaseFolded();
}

ExactKeyIndex::ExactKeyIndex(const QList<FormulaValue>& values, Qt::CaseSensitivity cs) : m_cs(cs) {
    constexpr quint32 kNone = ~quint32(0);
    std::vector<quint32> groupOf(size_t(values.size()), kNone);
    std::vector<quint32> sizes;
    const auto groupFor = [&](auto& table, const auto& key) {
        auto it = table.find(key);
        if (it == table.end()) {
            it = table.insert(key, quint32(sizes.size()));
            sizes.push_back(0);
        }
        return *it;
    };
    m_blanks = 0;
    sizes.push_back(0);
    qint64 textBytes = 0;
    for (qsizetype p = 0; p < values.size(); ++p) {
        const FormulaValue& v = values[p];
        quint32 g = kNone;
        switch (v.type()) {
        case FormulaValue::Type::Number:
            // NaN equals nothing.
            if (!std::isnan(v.numberValue()))
                g = groupFor(m_numbers, std::bit_cast<quint64>(v.numberValue()));
            break;
        case FormulaValue::Type::Empty:
            g = m_blanks;
            break;
        default: {
            const qsizetype before = m_texts.size();
            const QString key = keyOf(v.isText() ? v.textValue() : v.description());
            g = groupFor(m_texts, key);
            if (m_texts.size() != before)
                textBytes += 2 * key.size();
            break;
        }
        }
        groupOf[size_t(p)] = g;
        if (g != kNone)
            ++sizes[g];
    }
    m_starts.resize(sizes.size() + 1);
    quint32 at = 0;
    for (size_t g = 0; g < sizes.size(); ++g) {
        m_starts[g] = at;
        at += sizes[g];
    }
    m_starts[sizes.size()] = at;
    m_positions.resize(at);
    std::vector<quint32> fill(m_starts.begin(), m_starts.end() - 1);
    for (size_t p = 0; p < groupOf.size(); ++p) {
        if (groupOf[p] != kNone)
            m_positions[fill[groupOf[p]]++] = quint32(p);
    }
    m_bytes = qint64(m_positions.size() + m_starts.size()) * 4 + m_numbers.size() * 32 + m_texts.size() * 64 +
              textBytes;
}

int ExactKeyIndex::groupsOf(const QString& text, quint32 (&out)[3]) const {
    int n = 0;
    // Only a number's own display form ("5", not "5.0" or "05") equals it.
    if (const auto number = NumberText::parse(text);
        number && NumberText::format(*number).compare(text, m_cs) == 0) {
        const auto it = m_numbers.constFind(std::bit_cast<quint64>(*number));
        if (it != m_numbers.cend())
            out[n++] = *it;
    }
    if (const auto it = m_texts.constFind(keyOf(text)); it != m_texts.cend())
        out[n++] = *it;
    if (text.isEmpty())
        out[n++] = m_blanks;
    return n;
}

qsizetype ExactKeyIndex::first(const QString& text) const {
    quint32 groups[3];
    const int n = groupsOf(text, groups);
    qsizetype best = -1;
    for (int i = 0; i < n; ++i) {
        const quint32 begin = m_starts[groups[i]], end = m_starts[groups[i] + 1];
        if (begin < end && (best < 0 || m_positions[begin] < best))
            best = m_positions[begin];
    }
    return best;
}

std::vector<quint32> ExactKeyIndex::positions(const QString& text) const {
    quint32 groups[3];
    const int n = groupsOf(text, groups);
    std::vector<quint32> out;
    for (int i = 0; i < n; ++i) {
        const auto begin = m_positions.begin() + m_starts[groups[i]];
        const auto end = m_positions.begin() + m_starts[groups[i] + 1];
        const size_t had = out.size();
        out.insert(out.end(), begin, end);
        std::inplace_merge(out.begin(), out.begin() + qsizetype(had), out.end());
    }
    return out;
}
