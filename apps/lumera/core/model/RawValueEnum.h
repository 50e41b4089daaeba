#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <optional>
#include <utility>

// Enumerations whose cases have text raw values. Conversion from text is an
// exact, case-sensitive match; any other text converts to none.
template <typename E, size_t N> struct RawValueTable {
    std::array<std::pair<E, const char16_t*>, N> entries;

    QString rawValue(E e) const {
        for (const auto& [value, text] : entries)
            if (value == e)
                return QString::fromUtf16(text);
        return {};
    }
    std::optional<E> fromRaw(QStringView text) const {
        for (const auto& [value, raw] : entries)
            if (text == QStringView(raw))
                return value;
        return std::nullopt;
    }
    std::array<E, N> allCases() const {
        std::array<E, N> out{};
        for (size_t i = 0; i < N; ++i)
            out[i] = entries[i].first;
        return out;
    }
};
