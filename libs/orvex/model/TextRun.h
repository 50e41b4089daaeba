#pragma once

#include "orvex/model/CharacterStyle.h"

#include <QString>

namespace orvex {

// A stretch of text in one character style.
struct TextRun {
    QString text;
    CharacterStyle style;

    bool operator==(const TextRun&) const = default;
};

} // namespace orvex
