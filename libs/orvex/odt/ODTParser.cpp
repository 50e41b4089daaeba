#include "odt/ODTParser.h"

#include "OOXMLArchive.h"
#include "model/DocumentImageStore.h"
#include "odt/ODTContentParser.h"
#include "odt/ODTStylesParser.h"

namespace orvex {

namespace {

OrvexResult<RichDocument> parseArchive(FormatKitResult<std::unique_ptr<OOXMLArchive>> opened) {
    if (!opened.ok())
        return opened.error();
    std::shared_ptr<OOXMLArchive> archive = opened.take();
    archive->setMaxPartSize(ODTParser::kMaxPartSize);
    auto store = std::make_shared<DocumentImageStore>(std::shared_ptr<const OOXMLArchive>(archive));

    FormatKitResult<QByteArray> content = archive->readPart(QStringLiteral("content.xml"));
    if (!content.ok())
        return ODTError::missingRequiredPart(QStringLiteral("content.xml"));
    ODTStyleTable styles;
    if (FormatKitResult<QByteArray> named = archive->readPart(QStringLiteral("styles.xml")); named.ok())
        styles = ODTStylesParser::parse(named.value());

    ODTContentParser reader(std::move(styles), store);
    OrvexResult<RichDocument> document = reader.parse(content.value());
    if (document.ok())
        document.value().imageStore = std::move(store);
    return document;
}

} // namespace

OrvexResult<RichDocument> ODTParser::parse(const QByteArray& data) {
    return parseArchive(OOXMLArchive::fromData(data));
}

OrvexResult<RichDocument> ODTParser::parseFile(const QString& path) {
    return parseArchive(OOXMLArchive::fromFile(path));
}

} // namespace orvex
