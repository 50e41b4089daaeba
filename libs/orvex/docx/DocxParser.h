#pragma once

#include "orvex/engine/OrvexResult.h"
#include "orvex/model/RichDocument.h"

#include <QByteArray>
#include <QString>
#include <memory>

class OOXMLArchive;

namespace orvex {

// Reads a DOCX package into a RichDocument. Only word/document.xml is
// required; the styles, numbering, footnotes, comments, relationships and
// settings parts and the header and footer parts are read when present and
// readable, and ignored otherwise. Pictures stay in the package: the document
// carries an image store that reads them on demand. Failures: the package
// layer's error (no ZIP, document part missing or damaged) or DocxError for a
// document part that is not well-formed XML; never a partial document.
class DocxParser {
public:
    // No part of a package is read past this inflated size.
    static constexpr qint64 kMaxPartBytes = qint64(256) << 20;

    static OrvexResult<RichDocument> parse(const QByteArray& packageBytes);
    static OrvexResult<RichDocument> parseFile(const QString& path);
    static OrvexResult<RichDocument> parseArchive(std::shared_ptr<OOXMLArchive> archive);

    // The UTF-8 bytes without the characters XML 1.0 forbids (C0 controls other
    // than tab, line feed and carriage return; U+FFFE, U+FFFF). Bytes that are
    // not UTF-8 come back unchanged.
    static QByteArray sanitizeXMLData(const QByteArray& bytes);
};

} // namespace orvex
