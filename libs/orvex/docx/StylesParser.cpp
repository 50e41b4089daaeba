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
    if (name == "style" && !charge())
        return;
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
        m_ids.insert(*m_currentStyleId);
        if (m_styles.size() < kMaxStyles || m_styles.contains(*m_currentStyleId))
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

StyleLookup StylesParser::takeResolved() {
    // Folding is associative, so a chain that ends (no parent, or a parent
    // that does not exist) resolves as its own style over its resolved parent,
    // each once, in place. A style on a cycle folds the cycle's other styles
    // from its own place round: all of them at once, as the sliding window
    // of the cycle walked twice, so a long cycle costs what a chain does.
    StyleLookup& styles = m_styles;
    QSet<QString> resolved;
    resolved.reserve(styles.size());
    std::vector<QString> chain;
    QHash<QString, qsizetype> onChain; // position in the chain walked
    for (auto it = styles.cbegin(); it != styles.cend(); ++it) {
        if (resolved.contains(it.key()))
            continue;
        chain.clear();
        onChain.clear();
        QString id = it.key();
        qsizetype cycleAt = -1;
        for (;;) {
            onChain.insert(id, qsizetype(chain.size()));
            chain.push_back(id);
            const auto& basedOn = styles.constFind(id)->basedOn;
            if (!basedOn || !styles.contains(*basedOn) || resolved.contains(*basedOn))
                break;
            if (const auto seen = onChain.constFind(*basedOn); seen != onChain.cend()) {
                cycleAt = *seen;
                break;
            }
            id = *basedOn;
        }
        qsizetype tailEnd = qsizetype(chain.size());
        if (cycleAt >= 0) {
            // The cycle c[0] .. c[n-1], each based on the next and the last on
            // the first: c[i] folds c[i], .., c[n-1], c[0], .., c[i-1].
            const std::vector<QString> cycle(chain.begin() + cycleAt, chain.end());
            const size_t n = cycle.size();
            std::vector<ParsedStyle> suffix(n); // suffix[i]: c[i] over .. over c[n-1]
            suffix[n - 1] = styles.value(cycle[n - 1]);
            for (size_t i = n - 1; i-- > 0;)
                suffix[i] = inherit(styles.value(cycle[i]), suffix[i + 1]);
            ParsedStyle prefix = styles.value(cycle[0]); // c[0] over .. over c[i-1]
            for (size_t i = 0; i < n; ++i) {
                ParsedStyle folded = i == 0 ? suffix[0] : inherit(suffix[i], prefix);
                if (i > 0)
                    prefix = inherit(std::move(prefix), styles.value(cycle[i]));
                suffix[i] = std::move(folded);
            }
            for (size_t i = 0; i < n; ++i) {
                styles[cycle[i]] = std::move(suffix[i]);
                resolved.insert(cycle[i]);
            }
            tailEnd = cycleAt;
        }
        // The rest of the chain, nearest the resolved end first.
        for (qsizetype c = tailEnd - 1; c >= 0; --c) {
            ParsedStyle& own = styles[chain[size_t(c)]];
            if (own.basedOn) {
                const auto parent = styles.constFind(*own.basedOn);
                if (parent != styles.cend() && resolved.contains(parent.key()))
                    own = inherit(own, *parent);
            }
            resolved.insert(chain[size_t(c)]);
        }
    }
    return std::exchange(m_styles, {});
}

} // namespace orvex
