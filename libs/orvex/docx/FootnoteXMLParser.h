#pragma once

#include "orvex/docx/DocxXml.h"
#include "orvex/model/Paragraph.h"

#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace orvex {

// Reads word/footnotes.xml into footnote bodies by id: plain paragraphs of
// 10-point text keeping only bold and italic. Separator footnotes are skipped.
class FootnoteXMLParser : public DocxXmlHandler {
public:
    const std::map<QString, std::vector<Paragraph>>& footnotes() const { return m_footnotes; }
    std::map<QString, std::vector<Paragraph>> takeFootnotes() { return std::move(m_footnotes); }

protected:
    void start(std::string_view name, const DocxAttributes& attributes) override;
    void end(std::string_view name) override;
    void characters(std::string_view text) override;

private:
    std::map<QString, std::vector<Paragraph>> m_footnotes;
    std::optional<QString> m_currentId;
    QString m_text;
    bool m_inParagraph = false;
    bool m_inRun = false;
    bool m_bold = false;
    bool m_italic = false;
    std::vector<Run> m_runs;
    std::vector<Paragraph> m_paragraphs;
};

} // namespace orvex
