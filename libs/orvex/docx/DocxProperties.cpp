/*
 * Translates single property elements into fields of the model's paragraph and character styles,
 * converting the format's units on the way. The two apply functions change just the fields their
 * element speaks of, so a caller can lay one element after another over the same style. The return
 * value tells whether the name was known, even if nothing was changed. Heading levels are worked
 * out separately, from the style id alone.
 */
#include "orvex/docx/DocxProperties.h"
#include "orvex/docx/HighlightColors.h"

#include "formatkit/NumberText.h"

namespace orvex::DocxProperties {
namespace {

// An absent attribute and one that is no number give the same empty result, so callers keep the
// old value in both cases.
std::optional<double> number(const DocxAttributes& a, std::string_view bare) {
    const auto v = a.get(bare);
    return v ? NumberText::parse(*v) : std::nullopt;
}

// The first of several attribute names that is present.
std::optional<std::string_view> firstOf(const DocxAttributes& a, std::initializer_list<std::string_view> names) {
    for (auto name : names)
        if (auto v = a.get(name))
            return v;
    return std::nullopt;
}

void applyOnOff(const DocxAttributes& a, bool& field) {
    // A value outside the on/off vocabulary counts as on.
    field = DocxXml::onOff(a.get("val")).value_or(true);
}

} // namespace

bool applyParagraphProperty(std::string_view name, const DocxAttributes& a, ParagraphStyle& style) {
    using Align = ParagraphStyle::TextAlignment;
    if (name == "jc") {
        const auto v = a.get("val");
        // The element is known even without a value, hence true; the alignment stays as it was, as
        // it does for a value not listed below.
        if (!v)
            return true;
        if (*v == "left" || *v == "start")
            style.alignment = Align::Left;
        else if (*v == "center")
            style.alignment = Align::Center;
        else if (*v == "right" || *v == "end")
            style.alignment = Align::Right;
        else if (*v == "both")
            style.alignment = Align::Justified;
        return true;
    }
    if (name == "spacing") {
        // Distances come in twentieths of a point: 240 becomes 12.
        if (auto v = number(a, "before"))
            style.spacingBefore = *v / 20;
        if (auto v = number(a, "after"))
            style.spacingAfter = *v / 20;
        // Line spacing comes in 240ths of a line: 360 becomes 1.5.
        if (auto v = number(a, "line"))
            style.lineSpacing = *v / 240;
        return true;
    }
    if (name == "ind") {
        // The first present name of each side counts, even when it is no number.
        if (auto v = firstOf(a, {"left", "start"}))
            if (auto n = NumberText::parse(*v))
                style.indent = *n / 20;
        if (auto v = firstOf(a, {"right", "end"}))
            if (auto n = NumberText::parse(*v))
                style.indentRight = *n / 20;
        if (auto v = number(a, "firstLine"))
            style.firstLineIndent = *v / 20;
        // Read after firstLine, so it wins when both are present. The sign is turned: 360 becomes
        // -18.
        if (auto v = number(a, "hanging"))
            style.firstLineIndent = *v / -20;
        return true;
    }
    return false;
}

// applyRunProperty also knows rFonts and highlight, which are not in this list, so the two sets of
// names differ.
bool needsRunPropertiesContext(std::string_view name) {
    return name == "b" || name == "i" || name == "u" || name == "strike" || name == "sz" || name == "color" ||
           name == "vertAlign";
}

bool applyRunProperty(std::string_view name, const DocxAttributes& a, CharacterStyle& style) {
    if (name == "b") {
        applyOnOff(a, style.isBold);
    } else if (name == "i") {
        applyOnOff(a, style.isItalic);
    } else if (name == "strike") {
        applyOnOff(a, style.isStrikethrough);
    } else if (name == "u") {
        const auto v = a.get("val");
        // Underline is not an on/off value: a bare element counts as underlined, and so does any
        // style name but none.
        style.isUnderline = !v || *v != "none";
    } else if (name == "sz") {
        // Sizes come in half points: 22 becomes 11.
        if (auto v = number(a, "val"))
            style.fontSize = *v * 0.5;
    } else if (name == "rFonts") {
        // With neither attribute present the font name is cleared, not kept.
        const auto v = firstOf(a, {"ascii", "hAnsi"});
        style.fontName = v ? std::optional(DocxXml::toQString(*v)) : std::nullopt;
    } else if (name == "color") {
        // A missing value clears the colour, while auto leaves the one already set.
        const auto v = a.get("val");
        if (!v)
            style.color.reset();
        else if (*v != "auto")
            style.color = DocxXml::toQString(*v);
    } else if (name == "highlight") {
        if (const auto v = a.get("val")) {
            if (*v == "none")
                style.highlightColor.reset();
            else
                style.highlightColor = highlightHexFromName(DocxXml::toQString(*v));
        }
    } else if (name == "vertAlign") {
        if (const auto v = a.get("val")) {
            // Both flags are set from one value, so they cannot both be on, and a value such as
            // baseline turns both off.
            style.isSuperscript = *v == "superscript";
            style.isSubscript = *v == "subscript";
        }
    } else {
        return false;
    }
    return true;
}

std::optional<qint64> headingLevelOf(const QString& styleId) {
    struct Named {
        QStringView id;
        qint64 level;
    };
    static constexpr Named kNamed[] = {
        {u"Heading1", 1}, {u"heading1", 1}, {u"Heading 1", 1}, {u"Heading2", 2}, {u"heading2", 2},
        {u"Heading 2", 2}, {u"Heading3", 3}, {u"heading3", 3}, {u"Heading 3", 3}, {u"Heading4", 4},
        {u"heading4", 4}, {u"Heading 4", 4}, {u"Heading5", 5}, {u"heading5", 5}, {u"Heading 5", 5},
        {u"Heading6", 6}, {u"heading6", 6}, {u"Heading 6", 6}, {u"Title", 1},    {u"title", 1},
        {u"Subtitle", 2}, {u"subtitle", 2},
    };
    for (const auto& n : kNamed)
        if (n.id == styleId)
            return n.level;
    // Other spellings: "HEADING 7" is lowered, its first seven letters are dropped and the blanks
    // trimmed, leaving 7. "Heading10" is out of range and "Heading1Char" is no integer, so both
    // give none.
    const QString lower = styleId.toLower();
    if (!lower.startsWith(u"heading"))
        return std::nullopt;
    QStringView rest = QStringView(lower).mid(7);
    while (!rest.isEmpty() && (rest.front() == u' ' || rest.front() == u'\t'))
        rest = rest.mid(1);
    while (!rest.isEmpty() && (rest.back() == u' ' || rest.back() == u'\t'))
        rest.chop(1);
    const auto level = NumberText::parseInteger(rest);
    if (level && *level >= 1 && *level <= 9)
        return level;
    return std::nullopt;
}

} // namespace orvex::DocxProperties
