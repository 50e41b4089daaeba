#pragma once

#include <QString>
#include <QtGlobal>

namespace orvex {

// A comment anchored in the body: where its range starts (the index of a body
// paragraph as the body reader counts them, and a character offset in it) and
// how many characters it covers.
struct DocumentComment {
    QString id;
    QString author;
    QString date; // as stored in the file, not parsed
    QString text;
    qint64 paragraphIndex = 0;
    qint64 rangeStart = 0;
    qint64 rangeLength = 0; // never negative
    bool isResolved = false;

    bool operator==(const DocumentComment&) const = default;
};

} // namespace orvex
