#include "orvex/docx/StylesParser.h"
#include "orvex/docx/DocxProperties.h"

#include <QSet>

namespace orvex {

bool StylesParser::isOpen(std::string_view name) const {
    for (const auto& open : m_stack)
        if (open == name)
            return true;
    return false;
}

void StylesParser::start(std::string_view name, const DocxAttributes& a) {
    m_stack.emplace_back(name);
    if (name == "style") {
        m_currentStyleId = a.text("styleId");
        m_pStyle = ParagraphStyle();
        m_cStyle = CharacterStyle();
        m_basedOn.reset();
    } else if (name == "basedOn") {
        m_basedOn = a.text("val");
    } else if (name == "color") {
        // A colour outside run properties (a border's, a shading's) is no text colour.
        if (isOpen("rPr"))
            DocxProperties::applyRunProperty(name, a, m_cStyle);
    } else if (!DocxProperties::applyParagraphProperty(name, a, m_pStyle)) {
        DocxProperties::applyRunProperty(name, a, m_cStyle);
    }
}

void StylesParser::end(std::string_view name) {
    if (name == "style" && m_currentStyleId) {
        m_styles.insert(*m_currentStyleId, ParsedStyle{m_pStyle, m_cStyle, m_basedOn});
        m_currentStyleId.reset();
    }
    if (!m_stack.empty() && m_stack.back() == name)
        m_stack.pop_back();
}

namespace {

// `child` with `parent` folded in: the child's values win, flags are or-ed.
ParsedStyle inherit(ParsedStyle child, const ParsedStyle& parent) {
    child.characterStyle = child.characterStyle.merging(parent.characterStyle);
    if (!child.paragraphStyle.headingLevel)
        child.paragraphStyle.headingLevel = parent.paragraphStyle.headingLevel;
    return child;
}

} // namespace

StyleLookup StylesParser::resolveInheritance() const {
    // Folding is associative, so a chain that ends (no parent, or a parent
    // that does not exist) resolves as its own style over its resolved parent,
    // each once. A chain that runs into a cycle folds each ancestor once.
    StyleLookup out;
    out.reserve(m_styles.size());
    QSet<QString> cyclic;
    std::vector<QString> chain;
    for (auto it = m_styles.cbegin(); it != m_styles.cend(); ++it) {
        if (out.contains(it.key()) || cyclic.contains(it.key()))
            continue;
        chain.clear();
        QSet<QString> onChain;
        QString id = it.key();
        bool cycle = false;
        for (;;) {
            if (out.contains(id))
                break; // resolved already: fold onto it
            chain.push_back(id);
            onChain.insert(id);
            const auto& basedOn = m_styles.value(id).basedOn;
            if (!basedOn || !m_styles.contains(*basedOn))
                break;
            if (onChain.contains(*basedOn) || cyclic.contains(*basedOn)) {
                cycle = true;
                break;
            }
            id = *basedOn;
        }
        if (cycle) {
            for (const QString& c : chain)
                cyclic.insert(c);
            continue;
        }
        for (auto c = chain.rbegin(); c != chain.rend(); ++c) {
            const ParsedStyle& own = m_styles.value(*c);
            const auto parent = own.basedOn ? out.constFind(*own.basedOn) : out.cend();
            out.insert(*c, parent != out.cend() ? inherit(own, *parent) : own);
        }
    }
    // Styles whose chain meets a cycle: each ancestor once, nearest first.
    for (const QString& id : cyclic) {
        const ParsedStyle& own = m_styles.value(id);
        ParsedStyle resolved = own;
        QSet<QString> visited;
        const ParsedStyle* current = &own;
        while (current->basedOn && !visited.contains(*current->basedOn)) {
            const auto parent = m_styles.constFind(*current->basedOn);
            if (parent == m_styles.cend())
                break;
            visited.insert(parent.key());
            resolved = inherit(std::move(resolved), *parent);
            current = &parent.value();
        }
        out.insert(id, std::move(resolved));
    }
    return out;
}

} // namespace orvex
