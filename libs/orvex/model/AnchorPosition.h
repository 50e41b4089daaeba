#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>
#include <variant>

namespace orvex {

// The frame a floating drawing's horizontal position is measured from. The
// text values are the case names, which are also the DrawingML values.
enum class HRelativeTo { Margin, Page, Column, Character, LeftMargin, RightMargin, InsideMargin, OutsideMargin };
// The vertical frame, likewise.
enum class VRelativeTo { Margin, Page, Paragraph, Line, TopMargin, BottomMargin, InsideMargin, OutsideMargin };

QString hRelativeToText(HRelativeTo value);
QString vRelativeToText(VRelativeTo value);
// Exactly one of the listed texts (case-sensitive), else none.
std::optional<HRelativeTo> hRelativeToFromText(QStringView text);
std::optional<VRelativeTo> vRelativeToFromText(QStringView text);

// An offset in EMU (12700 per point) from the frame's origin.
struct PositionOffset {
    qint64 emu = 0;
    bool operator==(const PositionOffset&) const = default;
};
// An alignment keyword ("center", "right", ...) as the file gives it.
struct PositionAlignment {
    QString keyword;
    bool operator==(const PositionAlignment&) const = default;
};
using PositionValue = std::variant<PositionOffset, PositionAlignment>;
using HPositionValue = PositionValue;
using VPositionValue = PositionValue;

// The placement of a floating drawing on the page. Wrap distances are points;
// a higher `relativeHeight` is in front. No defaults of its own: a writer that
// must place a drawing without an anchor chooses them.
struct AnchorPosition {
    HRelativeTo horizontalRelativeTo = HRelativeTo::Column;
    HPositionValue horizontalValue = PositionOffset{};
    VRelativeTo verticalRelativeTo = VRelativeTo::Paragraph;
    VPositionValue verticalValue = PositionOffset{};
    double wrapDistanceTop = 0;
    double wrapDistanceBottom = 0;
    double wrapDistanceLeft = 0;
    double wrapDistanceRight = 0;
    bool behindDoc = false;
    quint64 relativeHeight = 0;

    bool operator==(const AnchorPosition&) const = default;
};

} // namespace orvex
