#pragma once

#include <cstdint>
#include <string_view>

namespace orvex {

// The WordprocessingML and DrawingML elements the body reader acts on or looks
// for among the open elements, by local name. Everything else is Other.
enum class DocxElement : std::uint8_t {
    Other,
    // markup compatibility
    AlternateContent, Fallback,
    // tables
    Tbl, TblBorders, Top, Bottom, Left, Right, InsideH, InsideV, Tr, Tc, TcPr, TcW, VMerge, GridSpan, Shd,
    // revisions
    Ins, MoveTo, Del, MoveFrom, RPrChange, PPrChange, SectPrChange,
    // paragraphs
    P, PPr, Jc, PStyle, Spacing, Ind, PBdr, PageBreakBefore, NumPr, Ilvl, NumId, Tabs,
    // runs
    Hyperlink, R, RPr, RStyle, B, I, U, Strike, Sz, RFonts, Color, Highlight, VertAlign, T, DelText,
    // breaks, tabs, fields, sections
    Br, Tab, FldChar, InstrText, FldSimple, SectPr, PgSz, PgMar, HeaderReference, FooterReference,
    // comments and footnotes
    FootnoteReference, CommentRangeStart, CommentRangeEnd, CommentReference,
    // drawings
    Drawing, Inline, Anchor, PositionH, PositionV, PosOffset, Align, WrapSquare, WrapTight, WrapThrough,
    WrapTopAndBottom, WrapNone, Extent, Blip,
    // shapes
    Wsp, PrstGeom, SolidFill, SrgbClr, SchemeClr, Ln, TxbxContent,
    Count
};

DocxElement docxElement(std::string_view localName);

} // namespace orvex
