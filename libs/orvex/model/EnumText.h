#pragma once

#include <QStringView>
#include <array>
#include <optional>

namespace orvex {

// The case of an enumeration whose text value is `text`, given the text values
// of its cases in declaration order; exact and case-sensitive.
template <typename Enum, size_t N>
std::optional<Enum> enumFromText(const std::array<QStringView, N>& texts, QStringView text) {
    for (size_t i = 0; i < N; ++i)
        if (texts[i] == text)
            return Enum(i);
    return std::nullopt;
}

} // namespace orvex
