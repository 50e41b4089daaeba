// The body reader's breaks, tabs, fields and section properties.
#include "orvex/docx/DocxXMLParser.h"

namespace orvex {
namespace {

// The placeholder a field's instruction stands for, by its first word.
std::optional<QString> placeholderFor(const QString& instruction, bool withDate) {
    const QString word = instruction.trimmed().section(u' ', 0, 0, QString::SectionSkipEmpty).toUpper();
    if (word == u"PAGE")
        return QStringLiteral("{page}");
    if (word == u"NUMPAGES" || word == u"SECTIONPAGES")
        return QStringLiteral("{pages}");
    if (withDate && word == u"DATE")
        return QStringLiteral("{date}");
    return std::nullopt;
}

} // namespace

void DocxXMLParser::breakElement(const DocxAttributes& a) {
    if (a.get("type") == std::optional<std::string_view>("page")) {
        m_paragraphStyle.isPageBreakBefore = true;
        return;
    }
    flushHeldText();
    emitRun(Run::lineBreak());
}

void DocxXMLParser::tabElement() {
    // A "tab" among a paragraph's tab stops is a stop, not a character.
    if (isOpen(E::Tabs))
        return;
    flushHeldText();
    emitRun(Run::tab());
}

// Text is dropped inside the result of a field a placeholder stands for, and
// inside a field nested in another field's instruction.
bool DocxXMLParser::fieldResultSuppressed() const {
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const OpenField& f = m_fields[i];
        if ((f.inResult && f.hasPlaceholder) || (f.inCode && i + 1 < m_fields.size()))
            return true;
    }
    return false;
}

bool DocxXMLParser::addPlaceholder(const QString& instruction, bool withDate) {
    const auto text = placeholderFor(instruction, withDate);
    if (!text || fieldResultSuppressed())
        return false;
    if (m_currentParagraph) {
        flushHeldText();
        appendToParagraph(Run::text(*text, m_charStyle));
    }
    return true;
}

void DocxXMLParser::fieldCharacter(const DocxAttributes& a) {
    const auto type = a.get("fldCharType").value_or("");
    if (type == "begin") {
        // Fields nest no deeper than elements do; beginnings past that are ignored.
        if (m_fields.size() < kMaxFieldNesting)
            m_fields.push_back(OpenField{false, true, false, false, {}});
        return;
    }
    // "separate" and "end" belong to the innermost complex field.
    auto field = std::find_if(m_fields.rbegin(), m_fields.rend(), [](const OpenField& f) { return !f.simple; });
    if (field == m_fields.rend())
        return;
    if (type == "separate") {
        if (!field->inCode)
            return;
        field->inCode = false;
        field->inResult = true;
        field->hasPlaceholder = addPlaceholder(field->instruction, true);
    } else if (type == "end") {
        if (field->inCode) {
            field->inCode = false;
            addPlaceholder(field->instruction, false);
        }
        m_fields.erase(std::next(field).base());
    }
}

void DocxXMLParser::endInstruction() {
    for (auto f = m_fields.rbegin(); f != m_fields.rend(); ++f)
        if (f->inCode) {
            f->instruction += m_currentText;
            break;
        }
    m_currentText.clear();
}

void DocxXMLParser::startSimpleField(const DocxAttributes& a) {
    // Its own runs are its cached result.
    if (m_fields.size() >= kMaxFieldNesting)
        return;
    OpenField field{true, false, true, false, a.text("instr").value_or(QString())};
    field.hasPlaceholder = addPlaceholder(field.instruction, true);
    m_fields.push_back(std::move(field));
}

void DocxXMLParser::endSimpleField() {
    auto field = std::find_if(m_fields.rbegin(), m_fields.rend(), [](const OpenField& f) { return f.simple; });
    if (field != m_fields.rend())
        m_fields.erase(std::next(field).base());
}

void DocxXMLParser::startSection() {
    // The previous properties of a tracked section change are not the section's.
    if (isOpen(E::SectPrChange))
        return;
    m_inSectPr = true;
    m_sectionProperties = SectionProperties();
}

void DocxXMLParser::endSection() {
    if (!m_inSectPr || isOpen(E::SectPrChange))
        return;
    m_inSectPr = false;
    m_document.sectionProperties = m_sectionProperties;
}

void DocxXMLParser::sectionReference(E element, const DocxAttributes& a) {
    if (isOpen(E::SectPrChange))
        return;
    const auto type = a.get("type").value_or("default");
    const auto id = a.text("id", "r");
    if (type != "default" || !id)
        return;
    (element == E::HeaderReference ? defaultHeaderId : defaultFooterId) = *id;
}

} // namespace orvex
