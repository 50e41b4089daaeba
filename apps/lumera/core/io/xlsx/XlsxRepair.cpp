#include "io/xlsx/XlsxRepair.h"

#include "formatkit/OOXMLArchive.h"
#include "formatkit/OOXMLArchiveWriter.h"

#include <QUtf8StringView>

namespace XlsxRepair {

namespace {

const QByteArray& declaration() {
    static const QByteArray d(OOXMLArchiveWriter::kXmlDeclaration);
    return d;
}

const QByteArray& doubled() {
    static const QByteArray d = declaration() + '\n' + declaration();
    return d;
}

bool isCandidate(const QString& path) {
    return path.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".rels"), Qt::CaseInsensitive);
}

// Producers put the doubled declaration at the head of a part; looking at the
// head spares inflating every part twice.
bool headIsDoubled(const OOXMLArchive& archive, const QString& path) {
    constexpr qsizetype kHead = 1024;
    QByteArray head;
    archive.readPart(path, [&](const char* data, qsizetype n) {
        head.append(data, qMin(n, kHead - head.size()));
        return head.size() < kHead;
    });
    return head.contains(doubled());
}

} // namespace

QByteArray repaired(const QByteArray& package) {
    auto opened = OOXMLArchive::fromData(package);
    if (!opened)
        return package;
    const OOXMLArchive& archive = *opened.value();
    const QStringList entries = archive.listEntries();
    bool needed = false;
    for (const QString& path : entries) {
        if (isCandidate(path) && headIsDoubled(archive, path)) {
            needed = true;
            break;
        }
    }
    if (!needed)
        return package;

    // The copy holds every part at once: a package too large to copy in
    // memory is opened as it is.
    constexpr qint64 kMaxCopied = qint64(512) << 20;
    qint64 copied = 0;
    opened.value()->setMaxPartSize(kMaxCopied); // a declared size may lie
    OOXMLArchiveWriter writer;
    for (const QString& path : entries) {
        const std::optional<qint64> declared = archive.partSize(path);
        if (!declared || copied + *declared > kMaxCopied)
            return package;
        auto part = archive.readPart(path);
        if (!part || (copied += part.value().size()) > kMaxCopied)
            return package;
        QByteArray data = part.take();
        if (isCandidate(path) && data.contains(doubled()) && QUtf8StringView(data).isValidUtf8())
            data.replace(doubled(), declaration());
        writer.addPart(path, data);
    }
    auto bytes = writer.writeToData();
    return bytes ? bytes.take() : package;
}

} // namespace XlsxRepair
