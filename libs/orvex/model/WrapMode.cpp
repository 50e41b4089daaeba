/*
 * Converts wrap modes to text and back through one shared table.
 */
#include "orvex/model/WrapMode.h"
#include "orvex/model/EnumText.h"

namespace orvex {
namespace {

// Indexed by enum value, so the order must match WrapMode's declaration.
constexpr std::array<QStringView, 6> kTexts{u"inline", u"square", u"topAndBottom", u"tight", u"behind", u"floating"};

} // namespace

QString wrapModeText(WrapMode mode) { return kTexts[size_t(mode)].toString(); }
std::optional<WrapMode> wrapModeFromText(QStringView text) { return enumFromText<WrapMode>(kTexts, text); }

} // namespace orvex
