#pragma once

#include "formatkit/FormatKitError.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>
#include <utility>

// Assembles a ZIP-based office package in memory from parts added one by one.
// Every entry is deflated at a fast level, except an OpenDocument "mimetype"
// entry, which is stored; each goes under its path as given, with a UTF-8
// name, in the order the parts were added. A path added twice is an error of
// the write (a package names each part once); no part is silently dropped.
// Not safe for concurrent use.
class OOXMLArchiveWriter {
public:
    // The declaration put in front of every XML part, without its line feed.
    static constexpr const char* kXmlDeclaration =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

    void addPart(const QString& path, const QByteArray& data);
    // The declaration line, a line feed, then the document (given without a
    // declaration of its own), as UTF-8.
    void addXMLPart(const QString& path, QStringView xml);
    void addXMLPart(const QString& path, const QByteArray& utf8Xml);

    // Hands each piece of a part to the package as it is produced.
    using Flush = std::function<void(QByteArray& piece)>;
    // A part produced while it is written: `produce` runs on a helper thread
    // as the package is assembled and hands its document (after the
    // declaration line) to `flush` in pieces of any size, each taken and
    // cleared by the call. At most a few pieces are held at once, so the
    // part never sits whole in memory. `produce` must not touch what the
    // caller changes meanwhile; it runs once per write.
    void addStreamedXMLPart(const QString& path, std::function<void(const Flush& flush)> produce);

    qsizetype partCount() const { return m_parts.size(); }
    // Every entry stored instead (for measuring what deflating costs).
    void setStored(bool on) { m_allStored = on; }

    // The package bytes. With no parts: an empty archive of 22 bytes.
    FormatKitResult<QByteArray> writeToData() const;
    // Writes the package to a file atomically (AtomicFile): a failure leaves
    // any existing file untouched.
    std::optional<FormatKitError> write(const QString& filePath) const;

private:
    struct Part {
        QString path;
        QByteArray data;
        bool declared = false; // the XML declaration line goes in front, unstored
        std::function<void(const Flush&)> produce; // set for a streamed part
    };
    QList<Part> m_parts;
    bool m_allStored = false;
};
