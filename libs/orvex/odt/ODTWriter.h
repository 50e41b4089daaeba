#pragma once

#include "formatkit/FormatKitError.h"
#include "orvex/model/RichDocument.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace orvex {

// Writes a RichDocument as an OpenDocument text package of four parts
// (mimetype first and stored, manifest, content, styles): paragraphs,
// headings, lists as nested lists, tables, links, tabs, line breaks and
// footnotes with their bodies, with a fixed body style and six heading styles.
// Character and paragraph formatting, pictures, comments and page setup are
// not written; tracked deletions are left out. Runs of spaces, tabs and line
// feeds are written as their elements so readers get the same characters. A
// model nested deeper than kMaxNesting tables, shapes and tracked changes
// fails the write with a message.
class ODTWriter {
public:
    static constexpr int kMaxNesting = 16;
    // Lists nest ten levels deep at most.
    static constexpr qint64 kMaxListLevel = 9;

    static FormatKitResult<QByteArray> writeToData(const RichDocument& document);
    // Written through the atomic save helper: a failure leaves any existing file untouched.
    static std::optional<FormatKitError> write(const RichDocument& document, const QString& filePath);

    static QByteArray stylesXML();
};

} // namespace orvex
