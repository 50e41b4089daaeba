#pragma once

#include "orvex/docx/DocxXml.h"
#include "orvex/model/ParagraphStyle.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace orvex {

// Numbering keys ("3:1" for numId 3 level 1, "3" for its level 0) to list kinds.
using NumberingLookup = QHash<QString, ParagraphStyle::ListType>;

// Reads word/numbering.xml into the list kind of each level of each numbering
// instance. Only the kinds are read; an instance must follow the abstract
// definition it names, as WordprocessingML writes them.
class NumXMLParser : public DocxXmlHandler {
public:
    const NumberingLookup& result() const { return m_result; }

protected:
    void start(std::string_view name, const DocxAttributes& attributes) override;
    void end(std::string_view name) override;

private:
    NumberingLookup m_result;
    std::optional<QString> m_currentId; // abstractNumId inside "abstractNum", numId inside "num"
    std::optional<QString> m_currentIlvl;
    QHash<QString, QList<std::pair<QString, ParagraphStyle::ListType>>> m_levelFormats;
    QHash<QString, QString> m_numToAbstract;
    bool m_inAbstractNum = false;
};

} // namespace orvex
