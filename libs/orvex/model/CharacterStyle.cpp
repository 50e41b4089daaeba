/*
 * Combines two styles field by field into a new one, leaving both inputs unchanged. The two
 * tracked-change fields are not copied, so they stay absent in the result.
 */
#include "orvex/model/CharacterStyle.h"

namespace orvex {

CharacterStyle CharacterStyle::merging(const CharacterStyle& base) const {
    CharacterStyle out;
    // The test is for presence, not content: a size of 0 set here still beats the base's 12.
    out.fontName = fontName ? fontName : base.fontName;
    out.fontSize = fontSize ? fontSize : base.fontSize;
    out.color = color ? color : base.color;
    out.highlightColor = highlightColor ? highlightColor : base.highlightColor;
    out.hyperlinkURL = hyperlinkURL ? hyperlinkURL : base.hyperlinkURL;
    // A false here cannot switch off a true in the base.
    out.isBold = isBold || base.isBold;
    out.isItalic = isItalic || base.isItalic;
    out.isUnderline = isUnderline || base.isUnderline;
    out.isStrikethrough = isStrikethrough || base.isStrikethrough;
    out.isSuperscript = isSuperscript || base.isSuperscript;
    out.isSubscript = isSubscript || base.isSubscript;
    return out;
}

} // namespace orvex
