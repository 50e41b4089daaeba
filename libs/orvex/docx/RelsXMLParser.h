#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

namespace orvex {

// One relationship of word/document.xml, its type shortened to "image",
// "hyperlink", "header" or "footer" where it is one of those.
struct DocxRelationship {
    QString id;
    QString type;
    QString target;
    bool isExternal = false;
};

// The relationships of the main document part, by id (a later id replaces an
// earlier one), and in the order of the part.
class DocxRelationships {
public:
    static DocxRelationships parse(const QByteArray& xml);
    static QString shortenedType(const QString& type);

    const DocxRelationship* find(const QString& id) const;
    const QList<DocxRelationship>& inOrder() const { return m_list; }

private:
    QList<DocxRelationship> m_list;
    QHash<QString, qsizetype> m_byId;
};

} // namespace orvex
