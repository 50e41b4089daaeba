/*
 * Collects OpenDocument styles from XML events into a table by name. A style's start tag resets
 * m_current, the property elements inside fill it, and the end tag stores it with its parent's
 * name. Parents are recorded, not merged, so an entry holds just what its own element sets over
 * the defaults. parse() drives this over a whole part, while another handler can forward its
 * events instead.
 */
#include "orvex/odt/ODTStylesParser.h"

#include "orvex/odt/ODTValues.h"

namespace orvex {

namespace {

using Attributes = XmlEventReader::Attributes;

// Leaves the field alone when the attribute is absent or is no length, so a margin of "100%" keeps
// the default.
void setLength(const Attributes& attributes, std::string_view name, double& field) {
    if (const auto value = attributes.value(name))
        if (const auto points = ODTValues::length(QString::fromUtf8(value->data(), qsizetype(value->size()))))
            field = *points;
}

void readParagraphProperties(const Attributes& a, ParagraphStyle& style) {
    if (const auto align = a.value("fo:text-align")) {
        // Values not tested for, "start" and "left" among them, end as Left.
        if (*align == "center")
            style.alignment = ParagraphStyle::TextAlignment::Center;
        else if (*align == "end" || *align == "right")
            style.alignment = ParagraphStyle::TextAlignment::Right;
        else if (*align == "justify")
            style.alignment = ParagraphStyle::TextAlignment::Justified;
        else
            style.alignment = ParagraphStyle::TextAlignment::Left;
    }
    setLength(a, "fo:margin-top", style.spacingBefore);
    setLength(a, "fo:margin-bottom", style.spacingAfter);
    setLength(a, "fo:margin-left", style.indent);
    setLength(a, "fo:margin-right", style.indentRight);
    setLength(a, "fo:text-indent", style.firstLineIndent);
    // Only a percentage scales the spacing: "115%" gives 1.15, while a fixed height such as "14pt"
    // is passed over.
    if (const auto height = a.value("fo:line-height"); height && height->ends_with('%'))
        style.lineSpacing = ODTValues::percentage(a.text("fo:line-height")).value_or(1.0);
    if (a.value("fo:break-before") == std::optional<std::string_view>("page"))
        style.isPageBreakBefore = true;
}

void readTextProperties(const Attributes& a, CharacterStyle& style) {
    // style:font-name wins, and fo:font-family is read only without it. Quotes around a family
    // name, as in 'Times New Roman', are stripped below.
    std::optional<std::string_view> font = a.value("style:font-name");
    if (!font)
        font = a.value("fo:font-family");
    if (font) {
        QString name = QString::fromUtf8(font->data(), qsizetype(font->size()));
        while (name.startsWith(u'\''))
            name.remove(0, 1);
        while (name.endsWith(u'\''))
            name.chop(1);
        style.fontName = name;
    }
    if (const auto size = a.value("fo:font-size"))
        if (const auto points = ODTValues::length(a.text("fo:font-size")))
            style.fontSize = *points;
    if (a.value("fo:font-weight") == std::optional<std::string_view>("bold"))
        style.isBold = true;
    if (a.value("fo:font-style") == std::optional<std::string_view>("italic"))
        style.isItalic = true;
    if (const auto underline = a.value("style:text-underline-style"); underline && *underline != "none")
        style.isUnderline = true;
    if (const auto strike = a.value("style:text-line-through-style"); strike && *strike != "none")
        style.isStrikethrough = true;
    // Unlike the lengths, a colour that does not convert, such as "transparent", assigns none.
    if (a.value("fo:color"))
        style.color = ODTValues::color(a.text("fo:color"));
    if (a.value("fo:background-color"))
        style.highlightColor = ODTValues::color(a.text("fo:background-color"));
    // A size may follow the position, as in "super 58%", so just the start is compared.
    if (const auto position = a.value("style:text-position")) {
        if (position->starts_with("super") || position->starts_with("33%"))
            style.isSuperscript = true;
        else if (position->starts_with("sub") || position->starts_with("-33%"))
            style.isSubscript = true;
    }
}

} // namespace

ODTStyleTable ODTStylesParser::parse(const QByteArray& part) {
    ODTStylesParser parser;
    XmlEventReader reader(parser);
    reader.parse(part);
    return std::move(parser.m_styles);
}

void ODTStylesParser::startElement(std::string_view name, const XmlEventReader::Attributes& attributes) {
    const std::string_view local = ODTValues::localName(name);
    if (local == "style") {
        m_name = attributes.value("style:name") ? std::optional(attributes.text("style:name")) : std::nullopt;
        m_parent = attributes.value("style:parent-style-name")
                       ? std::optional(attributes.text("style:parent-style-name"))
                       : std::nullopt;
        // Starts from the defaults, so nothing of the previous style carries over into this one.
        m_current = ParsedODTStyle{};
        m_inStyle = true;
    } else if (m_inStyle && local == "paragraph-properties") {
        readParagraphProperties(attributes, m_current.paragraphStyle);
    } else if (m_inStyle && local == "text-properties") {
        readTextProperties(attributes, m_current.characterStyle);
    }
}

void ODTStylesParser::endElement(std::string_view name) {
    if (ODTValues::localName(name) != "style" || !m_name)
        return;
    m_current.parentStyleName = m_parent;
    m_styles.insert(*m_name, m_current);
    m_inStyle = false;
    m_name.reset();
}

} // namespace orvex
