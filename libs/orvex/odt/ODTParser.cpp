/*
 * Loads an OpenDocument text package from bytes, a file or an open archive, all ending in
 * parseArchive(). It caps part sizes, reads content.xml and, if it can, styles.xml, then has one
 * ODTContentParser build the document. The image store shares ownership of the archive and leaves
 * with a document that parsed well.
 */
#include "orvex/odt/ODTParser.h"

#include "formatkit/InputBudget.h"
#include "formatkit/OOXMLArchive.h"
#include "orvex/model/DocumentImageStore.h"
#include "orvex/odt/ODTContentParser.h"
#include "orvex/odt/ODTStylesParser.h"

#include <algorithm>

namespace orvex {

namespace {

OrvexResult<RichDocument> parseOpened(FormatKitResult<std::unique_ptr<OOXMLArchive>> opened) {
    if (!opened.ok())
        return opened.error();
    return ODTParser::parseArchive(opened.take());
}

} // namespace

OrvexResult<RichDocument> ODTParser::parseArchive(std::shared_ptr<OOXMLArchive> archive) {
    if (!archive)
        return FormatKitError::invalidArchive();
    // Must precede the first readPart(), or content.xml would be read under a looser cap.
    archive->setMaxPartSize(std::min(archive->maxPartSize(), kMaxPartSize));
    auto store = std::make_shared<DocumentImageStore>(std::shared_ptr<const OOXMLArchive>(archive));

    FormatKitResult<QByteArray> content = archive->readPart(QStringLiteral("content.xml"));
    if (!content.ok())
        return ODTError::missingRequiredPart(QStringLiteral("content.xml"));
    ODTStyleTable styles;
    if (FormatKitResult<QByteArray> named = archive->readPart(QStringLiteral("styles.xml")); named.ok())
        styles = ODTStylesParser::parse(named.value());

    InputBudget budget(archive->packageSize());
    // The store is copied here and moved into the document below, so reader and document share
    // one.
    ODTContentParser reader(std::move(styles), store);
    reader.setBudget(&budget);
    OrvexResult<RichDocument> document = reader.parse(content.value());
    if (document.ok())
        document.value().imageStore = std::move(store);
    return document;
}

OrvexResult<RichDocument> ODTParser::parse(const QByteArray& data) {
    return parseOpened(OOXMLArchive::fromData(data));
}

OrvexResult<RichDocument> ODTParser::parseFile(const QString& path) {
    return parseOpened(OOXMLArchive::fromFile(path));
}

} // namespace orvex
