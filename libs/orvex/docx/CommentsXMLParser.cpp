/*
 * Collects comments from a stream of XML events. A comment's start tag opens a pending record,
 * text inside its runs is added to that record, and its end tag trims the text and moves the
 * record into the list. m_current and m_inRun carry the state from one callback to the next.
 */
#include "orvex/docx/CommentsXMLParser.h"

namespace orvex {

void CommentsXMLParser::start(std::string_view name, const DocxAttributes& a) {
    // Comments and their runs are charged as the body's paragraphs and runs are.
    if ((name == "comment" || name == "p" || name == "r") && !charge())
        return;
    if (name == "comment") {
        const QString id = a.text("id").value_or(QString());
        // Without an id no record is opened, so the runs that follow find none and their text is
        // skipped.
        if (id.isEmpty())
            return;
        ParsedComment c;
        c.id = id;
        c.author = a.text("author").value_or(QString());
        c.date = a.text("date").value_or(QString());
        // The bare name is tried first, then each prefix; the first one present decides.
        std::optional<std::string_view> done = a.get("done");
        for (auto prefix : {"w16cid", "w15"})
            if (!done)
                done = a.get("done", prefix);
        c.isResolved = done && *done == "1";
        m_current = std::move(c);
    } else if (name == "r" && m_current) {
        m_inRun = true;
    }
}

void CommentsXMLParser::characters(std::string_view text) {
    if (m_inRun && m_current)
        m_current->text += DocxXml::toQString(text);
}

void CommentsXMLParser::end(std::string_view name) {
    if (name == "r") {
        m_inRun = false;
    } else if (name == "comment") {
        if (m_current) {
            m_current->text = m_current->text.trimmed();
            const auto same = m_indexById.constFind(m_current->id);
            if (same != m_indexById.cend()) {
                m_comments[*same] = std::move(*m_current);
            } else {
                m_indexById.insert(m_current->id, m_comments.size());
                m_comments.append(std::move(*m_current));
            }
        }
        m_current.reset();
        m_inRun = false;
    }
}

} // namespace orvex
