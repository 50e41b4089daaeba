/*
 * Turns footnote markup into paragraphs stored under the footnote's id. Runs collect text and bold
 * or italic flags, a finished run joins the current paragraph, and a finished paragraph joins the
 * current footnote, which is stored at its end tag. The open id and the two flags for paragraph
 * and run act as gates: content outside an accepted footnote is ignored.
 */
#include "orvex/docx/FootnoteXMLParser.h"

namespace orvex {

void FootnoteXMLParser::start(std::string_view name, const DocxAttributes& a) {
    // Notes, their paragraphs and runs are charged as the body's are.
    if ((name == "footnote" || name == "p" || name == "r") && !charge())
        return;
    if (name == "footnote") {
        const auto type = a.get("type").value_or("");
        // Returning before an id is set leaves m_currentId empty, so the paragraphs and runs of a
        // separator are passed over too. A footnote without an id is skipped in the same way.
        if (type == "separator" || type == "continuationSeparator")
            return;
        const QString id = a.text("id").value_or(QString());
        if (!id.isEmpty()) {
            m_currentId = id;
            m_paragraphs.clear();
        }
    } else if (name == "p" && m_currentId) {
        m_inParagraph = true;
        m_runs.clear();
    } else if (name == "r" && m_inParagraph) {
        m_inRun = true;
        m_bold = false;
        m_italic = false;
        m_text.clear();
    } else if ((name == "b" || name == "i") && m_inRun) {
        // Values outside the on/off vocabulary change nothing.
        if (const auto on = DocxXml::onOff(a.get("val")))
            (name == "b" ? m_bold : m_italic) = *on;
    } else if (name == "t" && m_inRun) {
        m_text.clear();
    }
}

void FootnoteXMLParser::characters(std::string_view text) {
    if (m_inRun)
        m_text += DocxXml::toQString(text);
}

void FootnoteXMLParser::end(std::string_view name) {
    if (name == "footnote") {
        // A later footnote with the same id replaces the earlier one, and one without paragraphs
        // is stored with an empty list.
        if (m_currentId)
            m_footnotes[*m_currentId] = std::move(m_paragraphs);
        m_paragraphs.clear();
        m_currentId.reset();
    } else if (name == "p" && m_currentId && m_inParagraph) {
        m_inParagraph = false;
        ParagraphStyle style;
        style.spacingAfter = 4;
        m_paragraphs.emplace_back(std::move(m_runs), style);
        // The vector was moved from, so it is cleared to a known empty state before reuse.
        m_runs.clear();
    } else if (name == "r" && m_inRun) {
        // A run that gathered no text adds nothing, though its paragraph is still kept.
        if (!m_text.isEmpty()) {
            CharacterStyle style;
            style.fontSize = 10;
            style.isBold = m_bold;
            style.isItalic = m_italic;
            m_runs.push_back(Run::text(m_text, style));
        }
        m_inRun = false;
    }
}

} // namespace orvex
