// The body reader's shapes: preset geometry, fill and outline colours, outline
// width and text box content, which is read with the body paragraph set aside.
#include "orvex/docx/DocxXMLParser.h"

#include "formatkit/NumberText.h"

namespace orvex {

// Maps a theme colour name to a fixed hexadecimal value; the document's own theme is not
// consulted. The match is case-sensitive, and an unknown name gives no colour, which makes
// shapeColor clear its target.
std::optional<QString> DocxXMLParser::resolveSchemeColor(QStringView name) {
    static constexpr std::pair<QStringView, QStringView> kScheme[] = {
        {u"dk1", u"000000"},     {u"tx1", u"000000"},     {u"lt1", u"FFFFFF"},     {u"bg1", u"FFFFFF"},
        {u"dk2", u"44546A"},     {u"tx2", u"44546A"},     {u"lt2", u"E7E6E6"},     {u"bg2", u"E7E6E6"},
        {u"accent1", u"4472C4"}, {u"accent2", u"ED7D31"}, {u"accent3", u"A5A5A5"}, {u"accent4", u"FFC000"},
        {u"accent5", u"5B9BD5"}, {u"accent6", u"70AD47"}, {u"hlink", u"0563C1"},   {u"folHlink", u"954F72"},
    };
    for (const auto& [scheme, hex] : kScheme)
        if (scheme == name)
            return hex.toString();
    return std::nullopt;
}

void DocxXMLParser::startShape() {
    m_inShape = true;
    m_inTextBox = false;
    m_shapeFill.reset();
    m_shapeOutline.reset();
    m_shapeGeometry.reset();
    m_shapeOutlineWidth = 0;
    m_shapeParagraphs.clear();
}

void DocxXMLParser::shapeColor(E element, const DocxAttributes& a) {
    // A colour counts only within a solid fill, and one inside text box content belongs to the
    // text there, not to the shape.
    if (!isOpen(E::SolidFill) || isOpen(E::TxbxContent))
        return;
    // The empty prefix asks for the bare name alone, as DrawingML attributes carry no prefix.
    const auto val = a.text("val", "");
    // A solid fill nested in the outline element colours the outline; any other one colours the
    // shape's interior.
    const bool outline = isOpen(E::Ln);
    std::optional<QString>& target = outline ? m_shapeOutline : m_shapeFill;
    if (element == E::SrgbClr)
        target = val;
    else if (val)
        target = resolveSchemeColor(*val);
}

void DocxXMLParser::shapeOutline(const DocxAttributes& a) {
    if (const auto w = a.get("w", ""))
        if (const auto v = NumberText::parse(*w))
            m_shapeOutlineWidth = *v / 12700.0;
}

void DocxXMLParser::startTextBox() {
    m_inTextBox = true;
    // The open paragraph and run are moved away while the styles are copied. Text box paragraphs
    // can then use the same members without touching the body paragraph, and endTextBox puts
    // everything back.
    m_savedBody = SavedBody{std::move(m_currentParagraph), m_paragraphStyle, m_paragraphBaseCharStyle,
                            std::move(m_currentRun), m_charStyle, m_paragraphCharCount};
    // A moved-from optional still holds a value, so both are reset explicitly; otherwise the text
    // box would seem to start inside an open paragraph and run.
    m_currentParagraph.reset();
    m_currentRun.reset();
}

void DocxXMLParser::endTextBox() {
    m_inTextBox = false;
    // Without a saved body the state falls back to empty defaults, leaving no paragraph or run
    // open.
    SavedBody saved = m_savedBody ? std::move(*m_savedBody) : SavedBody{};
    m_savedBody.reset();
    m_currentParagraph = std::move(saved.paragraph);
    m_paragraphStyle = saved.paragraphStyle;
    m_paragraphBaseCharStyle = saved.baseCharStyle;
    m_currentRun = std::move(saved.run);
    m_charStyle = saved.charStyle;
    m_paragraphCharCount = saved.charCount;
}

void DocxXMLParser::endShape() {
    ShapeRun shape;
    shape.textParagraphs = std::move(m_shapeParagraphs);
    shape.fillColor = m_shapeFill;
    shape.outlineColor = m_shapeOutline;
    shape.outlineWidth = m_shapeOutlineWidth;
    shape.presetGeometry = m_shapeGeometry;
    // A size that is missing, zero or negative falls back to 100, so the shape keeps a visible
    // extent.
    shape.width = m_pendingWidth > 0 ? m_pendingWidth : 100.0;
    shape.height = m_pendingHeight > 0 ? m_pendingHeight : 100.0;
    shape.wrapMode = m_pendingWrap;
    shape.anchorPosition = m_pendingAnchor;
    // Outside a paragraph the shape is dropped, but the clearing below still happens so that its
    // colours and pending size cannot reach the next drawing.
    if (m_currentParagraph) {
        // Text read earlier in the same run must be emitted first to stay in front of the shape.
        flushHeldText();
        appendToParagraph(std::move(shape));
    }
    m_inShape = false;
    m_inTextBox = false;
    m_shapeParagraphs.clear();
    m_shapeFill.reset();
    m_shapeOutline.reset();
    m_shapeGeometry.reset();
    m_shapeOutlineWidth = 0;
    resetPendingDrawing();
}

} // namespace orvex
