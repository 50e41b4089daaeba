#pragma once

#include "orvex/model/TrackedRevision.h"

#include <QString>
#include <QtGlobal>
#include <optional>

namespace orvex {

// The formatting of one paragraph. Lengths are points; `lineSpacing` is a
// factor of single spacing and border sizes are eighths of a point. The
// defaults (left aligned, 8 points after, line factor 1.15) are the neutral
// style every reader starts from. There is no right-hand border.
struct ParagraphStyle {
    enum class TextAlignment { Left, Center, Right, Justified };
    enum class ListType { Bullet, Numbered, LowerAlpha, UpperAlpha, LowerRoman, UpperRoman };

    TextAlignment alignment = TextAlignment::Left;
    std::optional<qint64> headingLevel; // 1 for the top level
    std::optional<ListType> listType;   // none: not a list item
    qint64 listLevel = 0;
    double spacingBefore = 0;
    double spacingAfter = 8;
    double lineSpacing = 1.15;
    double indent = 0;
    double indentRight = 0;
    double firstLineIndent = 0; // negative: a hanging indent
    bool isPageBreakBefore = false;
    std::optional<QString> topBorderColor;
    std::optional<qint64> topBorderSize;
    std::optional<QString> leftBorderColor;
    std::optional<qint64> leftBorderSize;
    std::optional<QString> bottomBorderColor;
    std::optional<qint64> bottomBorderSize;
    std::optional<QString> backgroundColor;
    std::optional<QString> codeLanguage;
    std::optional<TrackedRevision> paragraphRevision; // the paragraph itself inserted or deleted
    std::optional<TrackedRevision> formatRevision;    // its properties changed under tracking
    std::optional<QString> previousStyleXML;          // the properties before that change
    // The named style a DOCX paragraph gave; written back with the package's
    // own style definitions.
    std::optional<QString> styleId;

    // False for bullets only.
    static bool isNumbered(ListType type) { return type != ListType::Bullet; }

    bool operator==(const ParagraphStyle&) const = default;
};

} // namespace orvex
