#pragma once

#include <QString>

namespace orvex {

// The colour of a WordprocessingML highlight name (any letter case) as six
// upper-case hexadecimal digits; a name outside the vocabulary comes back
// unchanged. Callers treat "none" as no highlight.
QString highlightHexFromName(const QString& name);

} // namespace orvex
