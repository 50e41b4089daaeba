// The body reader's tracked revisions: insertions and deletions gather their
// runs into tracked-change runs (or, around whole paragraphs, mark them), and
// property changes keep the previous properties as markup.
#include "orvex/docx/DocxXMLParser.h"

#include "formatkit/NumberText.h"
#include "formatkit/XmlText.h"

namespace orvex {

// A missing id becomes "0". An id that is not an integer stays in the revision as text but does
// not touch m_maxRevisionId, which otherwise rises to the largest id read, so after ids 4, 9 and 7
// it is at least 9.
TrackedRevision DocxXMLParser::readRevision(const DocxAttributes& a, TrackedRevision::RevisionType type) {
    TrackedRevision revision;
    revision.id = a.text("id").value_or(QStringLiteral("0"));
    revision.author = a.text("author").value_or(QString());
    revision.date = a.text("date").value_or(QString());
    revision.type = type;
    if (const auto id = NumberText::parseInteger(revision.id))
        m_maxRevisionId = std::max(m_maxRevisionId, *id);
    return revision;
}

// Each call pushes exactly one entry, even for a paragraph mark, because endRevision pops one for
// each end tag. What is open at this moment decides the role: inside the run properties of
// paragraph properties it marks the paragraph, with no paragraph open it encloses whole
// paragraphs, and otherwise it gathers runs.
void DocxXMLParser::startRevision(TrackedRevision::RevisionType type, const DocxAttributes& a) {
    OpenRevision open{readRevision(a, type), false, {}};
    if (isOpen(E::PPr) && isOpen(E::RPr)) {
        // The paragraph mark itself is inserted or deleted.
        m_paragraphStyle.paragraphRevision = open.revision;
    } else if (!m_currentParagraph) {
        open.enclosesParagraphs = true;
    }
    m_revisions.push_back(std::move(open));
}

void DocxXMLParser::endRevision() {
    if (m_revisions.empty())
        return;
    // Popped before emitRun is called, since emitRun hands a run to the revision on top of the
    // stack. An insertion nested in a deletion thus ends up among the deletion's runs instead of
    // in its own list.
    OpenRevision closed = std::move(m_revisions.back());
    m_revisions.pop_back();
    // Revisions around whole paragraphs and those on a paragraph mark gather no runs, so they
    // leave nothing behind here.
    if (closed.runs.empty())
        return;
    emitRun(TrackedChangeRun{std::move(closed.revision), std::move(closed.runs)});
}

// Searches from the innermost revision outwards and skips those opened inside a paragraph. The
// pointer refers into m_revisions, so it must not be kept across a push or pop.
const TrackedRevision* DocxXMLParser::enclosingParagraphRevision() const {
    for (auto r = m_revisions.rbegin(); r != m_revisions.rend(); ++r)
        if (r->enclosesParagraphs)
            return &r->revision;
    return nullptr;
}

void DocxXMLParser::startPropertyChange(PropertyChange& change, const DocxAttributes& a) {
    change.open = true;
    change.revision = readRevision(a, TrackedRevision::RevisionType::Insertion);
    change.xml.clear();
    change.depth = 0;
    change.tagOpen = false;
}

// The previous properties are copied as WordprocessingML markup in the "w"
// prefix; attributes of other vocabularies are left out so the copy stays
// well-formed where it is written back.
void DocxXMLParser::copyPropertyStart(PropertyChange& change, std::string_view name, const DocxAttributes& a) {
    // A start tag is left without its ">" until it is known whether the element has content. For a
    // bold property inside w:rPr the steps write "<w:rPr", then "><w:b", then "/>" and finally
    // "</w:rPr>".
    if (change.tagOpen)
        change.xml += u'>';
    change.xml += QStringLiteral("<w:") + DocxXml::toQString(name);
    const QHash<QString, QString> attributes = a.prefixedMap();
    QStringList names = attributes.keys();
    // QHash has no dependable order, so the names are sorted to give the same markup for the same
    // input.
    names.sort();
    for (const QString& attribute : names)
        change.xml += u' ' + attribute + QStringLiteral("=\"") + XmlText::escapeAttribute(attributes.value(attribute)) +
                      u'"';
    change.tagOpen = true;
    ++change.depth;
}

void DocxXMLParser::copyPropertyText(PropertyChange& change, std::string_view text) {
    // Text before the first copied element or after the last has no element to belong to and is
    // dropped.
    if (change.depth == 0)
        return;
    if (change.tagOpen) {
        change.xml += u'>';
        change.tagOpen = false;
    }
    change.xml += XmlText::escape(DocxXml::toQString(text));
}

// Returns false at depth 0, which tells the caller that the end tag closes no copied element.
bool DocxXMLParser::copyPropertyEnd(PropertyChange& change, std::string_view name) {
    if (change.depth == 0)
        return false;
    if (change.tagOpen)
        change.xml += QStringLiteral("/>");
    else
        change.xml += QStringLiteral("</w:") + DocxXml::toQString(name) + u'>';
    // Cleared even after "/>", so that the parent, which now has a child, gets a full end tag.
    change.tagOpen = false;
    --change.depth;
    return true;
}

// The flag chooses whether the change lands in the paragraph style or the character style. The
// revision is recorded even when no markup was copied, but an empty copy does not overwrite
// previousStyleXML.
void DocxXMLParser::endPropertyChange(PropertyChange& change, bool paragraph) {
    if (!change.open)
        return;
    change.open = false;
    if (change.revision) {
        auto& revision = paragraph ? m_paragraphStyle.formatRevision : m_charStyle.formatRevision;
        auto& previous = paragraph ? m_paragraphStyle.previousStyleXML : m_charStyle.previousStyleXML;
        revision = change.revision;
        if (!change.xml.isEmpty())
            previous = change.xml;
    }
    change.revision.reset();
    change.xml.clear();
}

} // namespace orvex
