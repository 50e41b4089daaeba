#pragma once

#include "orvex/docx/DocxXml.h"
#include "orvex/model/CharacterStyle.h"
#include "orvex/model/ParagraphStyle.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <optional>
#include <vector>

namespace orvex {

// What one style of word/styles.xml sets, on top of the neutral styles.
struct ParsedStyle {
    ParagraphStyle paragraphStyle;
    CharacterStyle characterStyle;
    std::optional<QString> basedOn;
    bool operator==(const ParsedStyle&) const = default;
};

using StyleLookup = QHash<QString, ParsedStyle>;

// Reads the style definitions of a DOCX package: a small fixed set of
// paragraph and character properties per style id, plus the style it is based
// on. Elements before the first style (the document defaults) reach no style.
// Every id is kept; the properties of the first kMaxStyles styles only, so a
// part of a hundred thousand styles is held in what its size allows.
class StylesParser : public DocxXmlHandler {
public:
    static constexpr qsizetype kMaxStyles = 20000;

    const StyleLookup& styles() const { return m_styles; }
    const QSet<QString>& styleIds() const { return m_ids; }
    // Each style with its basedOn chain folded in: nearer ancestors' values win,
    // flags are or-ed, the heading level is inherited; other paragraph
    // properties stay the style's own. A cycle ends the chain: a style on it
    // folds in each of the others once, nearest first. The styles read are
    // resolved where they stand and handed over (the parser keeps none).
    StyleLookup takeResolved();

protected:
    void start(std::string_view name, const DocxAttributes& attributes) override;
    void end(std::string_view name) override;

private:
    bool isOpen(std::string_view name) const;

    StyleLookup m_styles;
    QSet<QString> m_ids;
    std::optional<QString> m_currentStyleId;
    ParagraphStyle m_pStyle;
    CharacterStyle m_cStyle;
    std::optional<QString> m_basedOn;
    std::vector<std::string> m_stack;
};

} // namespace orvex
