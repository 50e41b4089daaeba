#pragma once

#include "orvex/model/ImageRun.h"
#include "orvex/model/ShapeRun.h"
#include "orvex/model/TextRun.h"
#include "orvex/model/TrackedChangeRun.h"

#include <QString>
#include <variant>

namespace orvex {

// The reference to a footnote: a key of RichDocument::footnotes.
struct FootnoteReference {
    QString id;
    bool operator==(const FootnoteReference&) const = default;
};
// A forced line break inside a paragraph.
struct LineBreak {
    bool operator==(const LineBreak&) const = default;
};
// A tab character.
struct Tab {
    bool operator==(const Tab&) const = default;
};

// One inline item of a paragraph: text, a picture, a shape, a tracked change
// holding further runs, a footnote reference, a line break or a tab. It is a
// std::variant (std::visit, std::get_if and holds_alternative work on it).
struct Run : std::variant<TextRun, ImageRun, ShapeRun, TrackedChangeRun, FootnoteReference, LineBreak, Tab> {
    using TextRun = orvex::TextRun;
    using ImageRun = orvex::ImageRun;
    using ShapeRun = orvex::ShapeRun;
    using WrapMode = orvex::WrapMode;
    using AnchorPosition = orvex::AnchorPosition;
    using HRelativeTo = orvex::HRelativeTo;
    using VRelativeTo = orvex::VRelativeTo;
    using HPositionValue = orvex::HPositionValue;
    using VPositionValue = orvex::VPositionValue;

    using variant::variant;

    static Run text(QString text, CharacterStyle style = {}) { return TextRun{std::move(text), std::move(style)}; }
    static Run footnoteReference(QString id) { return FootnoteReference{std::move(id)}; }
    static Run lineBreak() { return LineBreak{}; }
    static Run tab() { return Tab{}; }

    template <typename T> bool is() const { return std::holds_alternative<T>(*this); }
    template <typename T> const T* as() const { return std::get_if<T>(this); }
    template <typename T> T* as() { return std::get_if<T>(this); }

    bool operator==(const Run&) const = default;
};

} // namespace orvex

#include "orvex/model/Paragraph.h"
