#pragma once

#include "orvex/docx/DocxXml.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace orvex {

// One comment of word/comments.xml, before it is joined with its range in the body.
struct ParsedComment {
    QString id;
    QString author;
    QString date; // as written
    QString text; // the text of all its runs, joined, trimmed
    bool isResolved = false;
};

// Reads word/comments.xml: the comments in the part's order (a later comment
// with the same id replaces the earlier one in its place).
class CommentsXMLParser : public DocxXmlHandler {
public:
    const QList<ParsedComment>& comments() const { return m_comments; }

protected:
    void start(std::string_view name, const DocxAttributes& attributes) override;
    void end(std::string_view name) override;
    void characters(std::string_view text) override;

private:
    QList<ParsedComment> m_comments;
    QHash<QString, qsizetype> m_indexById;
    std::optional<ParsedComment> m_current;
    bool m_inRun = false;
};

} // namespace orvex
