#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace orvex {

// How text flows around a drawing. The text values are the case names
// ("inline", "square", "topAndBottom", ...).
enum class WrapMode { Inline, Square, TopAndBottom, Tight, Behind, Floating };

QString wrapModeText(WrapMode mode);
// Exactly one of the text values (case-sensitive), else none.
std::optional<WrapMode> wrapModeFromText(QStringView text);

} // namespace orvex
