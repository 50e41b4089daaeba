/*
 * Works out the list kind for each numbering id and level. Abstract definitions are read first
 * into a list of level formats; each numbering instance then names one of them, and its end tag
 * copies those formats into the result. An instance is resolved at that moment, so its abstract
 * definition has to come earlier in the part. m_currentId holds the abstract id or the instance
 * id, and m_inAbstractNum tells which.
 */
#include "orvex/docx/NumXMLParser.h"

namespace orvex {
namespace {

ParagraphStyle::ListType listKind(std::string_view format) {
    using T = ParagraphStyle::ListType;
    if (format == "bullet")
        return T::Bullet;
    if (format == "lowerLetter")
        return T::LowerAlpha;
    if (format == "upperLetter")
        return T::UpperAlpha;
    if (format == "lowerRoman")
        return T::LowerRoman;
    if (format == "upperRoman")
        return T::UpperRoman;
    // Formats not listed above, "decimal" among them, count as plain numbers.
    return T::Numbered;
}

} // namespace

void NumXMLParser::start(std::string_view name, const DocxAttributes& a) {
    if ((name == "abstractNum" || name == "num" || name == "lvl") && !charge())
        return;
    if (name == "abstractNum") {
        m_currentId = a.text("abstractNumId");
        m_inAbstractNum = true;
    } else if (name == "lvl" && m_inAbstractNum) {
        m_currentIlvl = a.text("ilvl");
    } else if (name == "numFmt" && m_inAbstractNum) {
        const auto v = a.get("val");
        // A format needs both an abstract id and an open level. Levels inside a numbering instance
        // do not get here, so their formats are ignored.
        if (v && m_currentId && m_currentIlvl)
            m_levelFormats[*m_currentId].append({*m_currentIlvl, listKind(*v)});
    } else if (name == "num") {
        if (auto id = a.text("numId")) {
            m_currentId = std::move(id);
            // From here m_currentId is an instance id, which lets the abstractNumId element below
            // be taken as its reference.
            m_inAbstractNum = false;
        }
    } else if (name == "abstractNumId" && !m_inAbstractNum) {
        const auto v = a.text("val");
        if (v && m_currentId)
            m_numToAbstract.insert(*m_currentId, *v);
    }
}

void NumXMLParser::end(std::string_view name) {
    if (name == "lvl") {
        m_currentIlvl.reset();
    } else if (name == "abstractNum") {
        m_currentId.reset();
        m_inAbstractNum = false;
    } else if (name == "num") {
        if (m_currentId) {
            const auto abstractId = m_numToAbstract.constFind(*m_currentId);
            // An instance without a reference, or with one to an abstract definition not read so
            // far, adds nothing to the result.
            if (abstractId != m_numToAbstract.cend()) {
                const auto levels = m_levelFormats.constFind(*abstractId);
                if (levels != m_levelFormats.cend()) {
                    for (const auto& [ilvl, kind] : *levels) {
                        // Instance 3 with levels 0 and 1 gives the keys "3:0" and "3:1", plus a
                        // bare "3" with the kind of level 0. If a level was listed twice, the
                        // later kind wins.
                        m_result.insert(*m_currentId + u':' + ilvl, kind);
                        if (ilvl == u"0")
                            m_result.insert(*m_currentId, kind);
                    }
                }
            }
        }
        m_currentId.reset();
    }
}

} // namespace orvex
