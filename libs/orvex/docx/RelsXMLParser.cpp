/*
 * Turns the relationship part of a package into an ordered list plus an index from id to list
 * position. Types are shortened on the way in, so consumers compare short words instead of whole
 * type URIs.
 */
#include "orvex/docx/RelsXMLParser.h"

#include "formatkit/OOXMLArchive.h"

namespace orvex {

QString DocxRelationships::shortenedType(const QString& type) {
    if (type.contains(u"image"))
        return QStringLiteral("image");
    if (type.contains(u"hyperlink"))
        return QStringLiteral("hyperlink");
    if (type.endsWith(u"/header"))
        return QStringLiteral("header");
    if (type.endsWith(u"/footer"))
        return QStringLiteral("footer");
    return type;
}

DocxRelationships DocxRelationships::parse(const QByteArray& xml) {
    DocxRelationships out;
    for (const auto& r : OOXMLArchive::parseRelationships(xml)) {
        DocxRelationship rel{r.id, shortenedType(r.type), r.target, r.isExternal};
        const auto known = out.m_byId.constFind(r.id);
        // A repeated id overwrites its entry in place: rId1, rId2, rId1 gives two entries, the
        // last rId1 standing first.
        if (known != out.m_byId.cend()) {
            out.m_list[*known] = std::move(rel);
        } else {
            out.m_byId.insert(r.id, out.m_list.size());
            out.m_list.append(std::move(rel));
        }
    }
    return out;
}

// The pointer leads into m_list, so it must not outlive this object.
const DocxRelationship* DocxRelationships::find(const QString& id) const {
    const auto it = m_byId.constFind(id);
    return it == m_byId.cend() ? nullptr : &m_list[*it];
}

} // namespace orvex
