/*
 * Translates highlight names to hexadecimal colours through a small fixed table, searched in order
 * after the name is put into lower case.
 */
#include "orvex/docx/HighlightColors.h"

#include <array>
#include <utility>

namespace orvex {

QString highlightHexFromName(const QString& name) {
    // The keys must be in lower case to match: "DarkBlue" is looked up as "darkblue" and gives
    // "000080". Both the "gray" and "grey" spellings are listed.
    static constexpr std::array<std::pair<QStringView, QStringView>, 18> kNames{{
        {u"yellow", u"FFFF00"},      {u"green", u"00FF00"},     {u"cyan", u"00FFFF"},
        {u"magenta", u"FF00FF"},     {u"blue", u"0000FF"},      {u"red", u"FF0000"},
        {u"darkblue", u"000080"},    {u"darkcyan", u"008080"},  {u"darkgreen", u"008000"},
        {u"darkmagenta", u"800080"}, {u"darkred", u"800000"},   {u"darkyellow", u"808000"},
        {u"darkgray", u"808080"},    {u"darkgrey", u"808080"},  {u"lightgray", u"C0C0C0"},
        {u"lightgrey", u"C0C0C0"},   {u"black", u"000000"},     {u"white", u"FFFFFF"},
    }};
    const QString lower = name.toLower();
    for (const auto& [key, hex] : kNames)
        if (key == lower)
            return hex.toString();
    // Returns the name in its original letter case, not the lowered copy.
    return name;
}

} // namespace orvex
