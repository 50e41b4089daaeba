/*
 * Chooses what to do with a file by its extension alone, without looking at the content first.
 * Opening sends DOCX to its parser and decodes the plain text kinds here, wrapping either result
 * as a Text model. Failures from the parser, the file system or the decoder come back as values in
 * the result, and saving and export go straight to an error.
 */
#include "orvex/engine/OrvexEngine.h"
#include "orvex/docx/DocxParser.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace orvex {
namespace {

// The part after the last dot, lower-cased: "Report.final.DOCX" gives "docx", and a name without a
// dot gives an empty key.
QString extensionKey(const QString& path) { return QFileInfo(path).suffix().toLower(); }

} // namespace

const OrvexEngine& OrvexEngine::shared() {
    // Built on the first call; C++ guarantees that concurrent first calls still construct it once.
    static const OrvexEngine engine;
    return engine;
}

OrvexResult<DocumentModel> OrvexEngine::openDocument(const QString& path) const {
    const QString key = extensionKey(path);
    if (key == u"docx") {
        auto document = DocxParser::parseFile(path);
        if (!document.ok())
            return document.error();
        return DocumentModel(DocumentModel::DocumentType::Text, document.take());
    }
    if (key == u"xlsx")
        return EngineError::notImplemented(QStringLiteral("XLSX parsing"));
    if (key == u"pptx")
        return EngineError::notImplemented(QStringLiteral("PPTX parsing"));
    if (key == u"odt" || key == u"ods" || key == u"odp")
        return EngineError::notImplemented(QStringLiteral("ODF parsing"));
    if (key == u"txt" || key == u"rtf" || key == u"csv") {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return FileReadError{path, file.errorString()};
        const QByteArray bytes = file.readAll();
        // readAll() returns whatever it got even when reading fails, so the error state is what
        // tells a cut-off read from a complete one.
        if (file.error() != QFileDevice::NoError)
            return FileReadError{path, file.errorString()};
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString text = decoder.decode(bytes);
        // Decoding takes place as the result is converted to the QString above, so the error flag
        // means something only after that line.
        if (decoder.hasError())
            return EngineError::encodingError();
        return DocumentModel(DocumentModel::DocumentType::Text, std::move(text));
    }
    return EngineError::unsupportedFormat(key);
}

// The model is ignored; the extension of the target path picks the error.
OrvexError OrvexEngine::saveDocument(const DocumentModel&, const QString& path) const {
    const QString key = extensionKey(path);
    if (key == u"docx")
        return EngineError::notImplemented(QStringLiteral("DOCX writing"));
    if (key == u"xlsx")
        return EngineError::notImplemented(QStringLiteral("XLSX writing"));
    if (key == u"pptx")
        return EngineError::notImplemented(QStringLiteral("PPTX writing"));
    return EngineError::unsupportedFormat(key);
}

OrvexError OrvexEngine::exportToPDF(const DocumentModel&, const QString&) const {
    return EngineError::notImplemented(QStringLiteral("PDF export"));
}

} // namespace orvex
