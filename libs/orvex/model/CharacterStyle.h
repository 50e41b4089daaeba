#pragma once

#include "orvex/model/TrackedRevision.h"

#include <QString>
#include <optional>

namespace orvex {

// The character formatting of a text run. Colours are six hexadecimal digits
// as the source gave them; sizes are points. An absent value means the source
// did not say, and the consumer applies its own default.
struct CharacterStyle {
    std::optional<QString> fontName;
    std::optional<double> fontSize;
    bool isBold = false;
    bool isItalic = false;
    bool isUnderline = false;
    bool isStrikethrough = false;
    std::optional<QString> color;
    std::optional<QString> highlightColor;
    bool isSuperscript = false;
    bool isSubscript = false;
    std::optional<QString> hyperlinkURL;
    std::optional<TrackedRevision> formatRevision;
    std::optional<QString> previousStyleXML;

    // This (more specific) style laid over `base`: a value set here wins, a
    // flag set in either is set, and tracked-change data is never carried.
    CharacterStyle merging(const CharacterStyle& base) const;

    bool operator==(const CharacterStyle&) const = default;
};

} // namespace orvex
