#pragma once

#include "orvex/engine/OrvexResult.h"
#include "orvex/model/RichDocument.h"

#include <QByteArray>
#include <QString>
#include <memory>

class OOXMLArchive;

namespace orvex {

// Opens an OpenDocument text package held in memory into a RichDocument:
// the named styles of styles.xml, the automatic styles and body of
// content.xml, and an image store over the package for the pictures. Only
// content.xml is required. Parts are capped at kMaxPartSize inflated; a
// larger one counts as missing.
class ODTParser {
public:
    static constexpr qint64 kMaxPartSize = qint64(256) << 20;

    static OrvexResult<RichDocument> parse(const QByteArray& data);
    static OrvexResult<RichDocument> parseFile(const QString& path);
    // An opened package; its part cap is lowered to kMaxPartSize when higher.
    static OrvexResult<RichDocument> parseArchive(std::shared_ptr<OOXMLArchive> archive);
};

} // namespace orvex
