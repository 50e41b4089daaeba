#pragma once

#include "formatkit/HexColor.h"
#include "formatkit/XmlEventReader.h"
#include "model/Sheet.h"

#include <QString>
#include <QVarLengthArray>
#include <algorithm>
#include <charconv>
#include <iterator>
#include <optional>
#include <string_view>

// An element's attributes with their names split once into prefix and local
// name, so that the many lookups of a cell cost a pass over a few entries.
// A lookup by local name finds the attribute written without a prefix first,
// then with each prefix the format uses, in a fixed order; other prefixes
// never match.
class OdsAttributes {
public:
    static constexpr int kOther = 100;

    explicit OdsAttributes(const XmlEventReader::Attributes& attributes) : m_raw(attributes) {
        for (int i = 0, n = attributes.count(); i < n; ++i) {
            Entry e{{}, 0, attributes.valueAt(i)};
            e.rank = rankOf(attributes.nameAt(i), e.local);
            m_entries.append(e);
        }
    }

    // The rank of a qualified attribute name (0 without a prefix, then by the
    // prefix's place; kOther for any other prefix), and its local name.
    static int rankOf(std::string_view qualified, std::string_view& local) {
        // table, office, text, style, fo, of, number: told apart by length first.
        const size_t colon = qualified.rfind(':');
        if (colon == std::string_view::npos) {
            local = qualified;
            return 0;
        }
        local = qualified.substr(colon + 1);
        const std::string_view prefix = qualified.substr(0, colon);
        switch (prefix.size()) {
        case 2:
            return prefix == "fo" ? 5 : prefix == "of" ? 6 : kOther;
        case 4:
            return prefix == "text" ? 3 : kOther;
        case 5:
            return prefix == "table" ? 1 : prefix == "style" ? 4 : kOther;
        case 6:
            return prefix == "office" ? 2 : prefix == "number" ? 7 : kOther;
        default:
            return kOther;
        }
    }

    // A repeat or span count: a decimal integer with optional sign. Absent, not an
    // integer, or negative: 1. Past the row limit: the row limit.
    static qint64 repeatCount(std::optional<std::string_view> v) {
        if (!v || v->empty())
            return 1;
        std::string_view s = *v;
        if (s.front() == '+')
            s.remove_prefix(1);
        qint64 n = 0;
        const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
        if (ptr != s.data() + s.size() || s.empty())
            return 1;
        if (ec == std::errc::result_out_of_range)
            return s.front() == '-' ? 1 : kMaxRows;
        if (ec != std::errc() || n < 0)
            return 1;
        return std::min<qint64>(n, kMaxRows);
    }

    std::optional<std::string_view> value(std::string_view local) const {
        const Entry* best = nullptr;
        for (const Entry& e : m_entries)
            if (e.rank != kOther && e.local == local && (!best || e.rank < best->rank))
                best = &e;
        return best ? std::optional(best->value) : std::nullopt;
    }

    // The value decoded; empty when absent.
    QString text(std::string_view local) const {
        const auto v = value(local);
        return v ? QString::fromUtf8(v->data(), qsizetype(v->size())) : QString();
    }

    // The value as a repeat count (see repeatCount).
    qint64 count(std::string_view local) const { return repeatCount(value(local)); }

    // The value as a colour ("#ff0000"); none when absent or not a colour.
    std::optional<QString> colour(std::string_view local) const {
        const auto v = value(local);
        if (!v)
            return std::nullopt;
        QString text = QString::fromUtf8(v->data(), qsizetype(v->size()));
        text.remove(u'#');
        return HexColor::normalized(text);
    }

    const XmlEventReader::Attributes& raw() const { return m_raw; }
    int count() const { return int(m_entries.size()); }
    std::string_view localNameAt(int i) const { return m_entries[i].local; }
    std::string_view valueAt(int i) const { return m_entries[i].value; }

private:
    struct Entry {
        std::string_view local;
        int rank = 0; // 0 without a prefix, then by the prefix's place; kOther for any other
        std::string_view value;
    };
    const XmlEventReader::Attributes& m_raw;
    QVarLengthArray<Entry, 16> m_entries;
};
