#pragma once

#include "formatkit/HexColor.h"
#include "formatkit/XmlText.h"
#include "orvex/model/TrackedRevision.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Small pieces of markup shared by the DOCX writer's files.
namespace orvex::DocxMarkup {

inline void appendNumber(QByteArray& out, qint64 value) {
    out += QByteArray::number(value);
}

// ` name="value"` with the value escaped for an attribute.
inline void appendAttribute(QByteArray& out, const char* name, QStringView value) {
    out += ' ';
    out += name;
    out += "=\"";
    XmlText::appendEscapedAttribute(out, value);
    out += '"';
}

inline void appendNumberAttribute(QByteArray& out, const char* name, qint64 value) {
    out += ' ';
    out += name;
    out += "=\"";
    appendNumber(out, value);
    out += '"';
}

// A colour the model holds, when it is six hexadecimal digits; any other
// text is written as no colour.
inline std::optional<QString> validColor(const std::optional<QString>& color) {
    if (!color)
        return std::nullopt;
    return HexColor::normalized(*color);
}

// The attributes every piece of revision markup carries. The date is left
// out when empty, since the format has no empty date.
inline void appendRevisionAttributes(QByteArray& out, const TrackedRevision& revision) {
    appendAttribute(out, "w:id", revision.id);
    appendAttribute(out, "w:author", revision.author);
    if (!revision.date.isEmpty())
        appendAttribute(out, "w:date", revision.date);
}

inline const char* revisionTag(const TrackedRevision& revision) {
    return revision.type == TrackedRevision::RevisionType::Deletion ? "w:del" : "w:ins";
}

constexpr const char* kMainNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

} // namespace orvex::DocxMarkup
