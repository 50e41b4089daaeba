// The body reader's runs: text, run properties, character styles and hyperlinks.
#include "orvex/docx/DocxProperties.h"
#include "orvex/docx/DocxXMLParser.h"

namespace orvex {

// The target is taken from the relationship that the "r:id" attribute names. Without an id, or
// with a relationship that is missing or not a hyperlink, m_hyperlinkURL stays as it was.
void DocxXMLParser::startHyperlink(const DocxAttributes& a) {
    const auto id = a.text("id", "r");
    if (!id)
        return;
    const DocxRelationship* rel = m_relationships.find(*id);
    if (rel && rel->type == u"hyperlink")
        m_hyperlinkURL = rel->target;
}

void DocxXMLParser::startRun() {
    m_currentRun = TextRun();
    // Starts from the paragraph's base style so nothing carries over from the run before. The link
    // look is set next, and run properties read later are applied on top of it.
    m_charStyle = m_paragraphBaseCharStyle;
    if (m_hyperlinkURL) {
        m_charStyle.hyperlinkURL = m_hyperlinkURL;
        m_charStyle.color = QStringLiteral("0563C1");
        m_charStyle.isUnderline = true;
    }
}

void DocxXMLParser::endText() {
    if (!m_currentText.isEmpty() && m_currentRun)
        m_currentRun->text += m_currentText;
    m_currentText.clear();
}

// Emits the text gathered so far but leaves the run open, so that something placed in mid-run,
// such as a shape in endShape, comes after the text before it and later text continues in the same
// run.
void DocxXMLParser::flushHeldText() {
    if (!m_currentRun || m_currentRun->text.isEmpty())
        return;
    emitRun(Run::text(std::move(m_currentRun->text), m_charStyle));
    m_currentRun->text.clear();
}

void DocxXMLParser::endRun() {
    flushHeldText();
    m_currentRun.reset();
}

// The innermost revision takes the run unless it encloses whole paragraphs. In that case the run
// goes straight to the paragraph, as it does when no revision is open.
void DocxXMLParser::emitRun(Run run) {
    if (!m_revisions.empty() && !m_revisions.back().enclosesParagraphs)
        m_revisions.back().runs.push_back(std::move(run));
    else
        appendToParagraph(std::move(run));
}

bool DocxXMLParser::runProperty(E element, std::string_view name, const DocxAttributes& a) {
    if (element == E::RStyle) {
        if (const auto id = a.text("val")) {
            const auto found = m_styles.constFind(*id);
            if (found != m_styles.cend())
                m_charStyle = m_charStyle.merging(found->characterStyle);
        }
        // An unknown style id, or none, changes nothing, yet the element still counts as handled.
        return true;
    }
    // Some names mean a run property only inside run properties; elsewhere false leaves the
    // element to the caller.
    if (DocxProperties::needsRunPropertiesContext(name) && !isOpen(E::RPr))
        return false;
    return DocxProperties::applyRunProperty(name, a, m_charStyle);
}

} // namespace orvex
