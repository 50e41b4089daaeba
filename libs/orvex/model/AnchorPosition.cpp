/*
 * Converts the horizontal and vertical anchor frames to and from their DrawingML texts. Each table
 * is indexed by the enum's numeric value, so its order must match the declaration:
 * HRelativeTo::Character is 3 and kHTexts[3] is "character". Reordering one without the other
 * would silently change meanings in both directions.
 */
#include "orvex/model/AnchorPosition.h"
#include "orvex/model/EnumText.h"

namespace orvex {
namespace {

constexpr std::array<QStringView, 8> kHTexts{u"margin",      u"page",        u"column",       u"character",
                                             u"leftMargin",  u"rightMargin", u"insideMargin", u"outsideMargin"};
constexpr std::array<QStringView, 8> kVTexts{u"margin",    u"page",         u"paragraph",    u"line",
                                             u"topMargin", u"bottomMargin", u"insideMargin", u"outsideMargin"};

} // namespace

QString hRelativeToText(HRelativeTo value) { return kHTexts[size_t(value)].toString(); }
QString vRelativeToText(VRelativeTo value) { return kVTexts[size_t(value)].toString(); }
std::optional<HRelativeTo> hRelativeToFromText(QStringView text) { return enumFromText<HRelativeTo>(kHTexts, text); }
std::optional<VRelativeTo> vRelativeToFromText(QStringView text) { return enumFromText<VRelativeTo>(kVTexts, text); }

} // namespace orvex
