#pragma once

#include <QHash>
#include <QString>

namespace orvex {

// Page size, orientation and margins in points. The defaults are US Letter,
// portrait, one-inch margins. Width and height are the page as laid out:
// `isLandscape` is a flag beside them and does not swap them.
struct SectionProperties {
    double pageWidth = 612;
    double pageHeight = 792;
    bool isLandscape = false;
    double marginTop = 72;
    double marginBottom = 72;
    double marginLeft = 72;
    double marginRight = 72;
    double headerMargin = 36;
    double footerMargin = 36;

    // Attribute maps of a page-size / page-margin element, names with their
    // "w:" prefix, values in twentieths of a point. A value that is not a
    // whole number text leaves its field unchanged; an orientation other than
    // "landscape" never clears the flag.
    void applyPageSize(const QHash<QString, QString>& attributes);
    void applyMargins(const QHash<QString, QString>& attributes);

    bool operator==(const SectionProperties&) const = default;
};

} // namespace orvex
