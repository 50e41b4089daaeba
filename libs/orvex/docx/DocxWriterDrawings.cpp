// Pictures and shapes of a DOCX body, inline or anchored.
#include "orvex/docx/LengthUnits.h"
#include "orvex/docx/XmlFragment.h"
#include "orvex/docx/DocxMarkup.h"
#include "orvex/docx/DocxWriter.h"

#include <algorithm>

namespace orvex {

using namespace DocxMarkup;

namespace {

// The widest outline DrawingML takes.
constexpr qint64 kMaxLineWidth = 20116800;

// Both uses for one drawing, wp:extent for the frame and a:ext for the content inside it, pass the
// same cx and cy, so the two sizes agree. The element name goes out unescaped.
void appendExtent(QByteArray& out, const char* element, qint64 cx, qint64 cy) {
    out += '<';
    out += element;
    appendNumberAttribute(out, "cx", cx);
    appendNumberAttribute(out, "cy", cy);
    out += "/>";
}

// PositionValue holds either an offset or an alignment, and exactly one of the two elements is
// written. The keyword is escaped because endPosition stores whatever text the document had there,
// not one of a fixed set.
void appendPosition(QByteArray& out, const PositionValue& value) {
    if (const PositionOffset* offset = std::get_if<PositionOffset>(&value)) {
        out += "<wp:posOffset>";
        appendNumber(out, offset->emu);
        out += "</wp:posOffset>";
    } else {
        out += "<wp:align>";
        XmlText::appendEscaped(out, std::get<PositionAlignment>(value).keyword);
        out += "</wp:align>";
    }
}

// Both callers write inline drawings on a branch of their own, so the Inline case here only
// completes the switch. Behind and Floating share wrapNone; on reading, the anchor's behindDoc
// attribute tells them apart.
void appendWrap(QByteArray& out, WrapMode mode) {
    switch (mode) {
    case WrapMode::Square:
        out += "<wp:wrapSquare wrapText=\"bothSides\"/>";
        break;
    case WrapMode::TopAndBottom:
        out += "<wp:wrapTopAndBottom/>";
        break;
    case WrapMode::Tight:
        // The polygon is a plain rectangle that closes by returning to 0,0. No outline is taken
        // from the drawing itself.
        out += "<wp:wrapTight wrapText=\"bothSides\"><wp:wrapPolygon edited=\"0\"><wp:start x=\"0\" y=\"0\"/>"
               "<wp:lineTo x=\"0\" y=\"21600\"/><wp:lineTo x=\"21600\" y=\"21600\"/><wp:lineTo x=\"21600\" "
               "y=\"0\"/><wp:lineTo x=\"0\" y=\"0\"/></wp:wrapPolygon></wp:wrapTight>";
        break;
    case WrapMode::Inline:
    case WrapMode::Behind:
    case WrapMode::Floating:
        out += "<wp:wrapNone/>";
        break;
    }
}

// namePrefix goes out unescaped, so it must be literal text free of markup characters. With id 7
// and "Picture " the name becomes "Picture 7". A null description leaves the descr attribute out
// altogether.
void appendDocProperties(QByteArray& out, qint64 id, const char* namePrefix, const QString* description) {
    out += "<wp:docPr";
    appendNumberAttribute(out, "id", id);
    out += " name=\"";
    out += namePrefix;
    appendNumber(out, id);
    out += '"';
    if (description)
        appendAttribute(out, "descr", *description);
    out += "/>";
}

} // namespace

// From wp:anchor's start tag to the wrap element; the caller adds docPr and
// the graphic. Without a placement, the drawing sits at the column and
// paragraph origin.
void DocxWriter::writeAnchorOpening(QByteArray& out, const std::optional<AnchorPosition>& anchor) const {
    const AnchorPosition placement = anchor.value_or(AnchorPosition{});
    out += "<wp:anchor";
    appendNumberAttribute(out, "distT", LengthUnits::emu(placement.wrapDistanceTop));
    appendNumberAttribute(out, "distB", LengthUnits::emu(placement.wrapDistanceBottom));
    appendNumberAttribute(out, "distL", LengthUnits::emu(placement.wrapDistanceLeft));
    appendNumberAttribute(out, "distR", LengthUnits::emu(placement.wrapDistanceRight));
    out += " simplePos=\"0\" relativeHeight=\"";
    // Zero counts as "not set" and gets the default stacking height. The reader stores zero for a
    // missing, negative or unreadable relativeHeight, so such anchors receive the default when
    // written again.
    out += QByteArray::number(placement.relativeHeight == 0 ? quint64(251658240) : placement.relativeHeight);
    // Both strings begin with the quote that closes relativeHeight.
    out += placement.behindDoc ? "\" behindDoc=\"1\"" : "\" behindDoc=\"0\"";
    out += " locked=\"0\" layoutInCell=\"1\" allowOverlap=\"1\"><wp:simplePos x=\"0\" y=\"0\"/>"
           "<wp:positionH relativeFrom=\"";
    out += hRelativeToText(placement.horizontalRelativeTo).toLatin1();
    out += "\">";
    appendPosition(out, placement.horizontalValue);
    out += "</wp:positionH><wp:positionV relativeFrom=\"";
    out += vRelativeToText(placement.verticalRelativeTo).toLatin1();
    out += "\">";
    appendPosition(out, placement.verticalValue);
    // The callers continue with extent, effectExtent, the wrap element and docPr, in that order.
    // The schema defines the children of wp:anchor as a sequence, so none of them may move.
    out += "</wp:positionV>";
}

// Looks for the picture by path, then by buffer address, then by content, and adds it only when
// all three miss. The result is the id of the kept picture, which need not be the number passed
// in: bytes first registered as 5 and offered again as 9 return 5.
std::optional<qint64> DocxWriter::registerImage(const ImageRun& image, qint64 number) {
    // Only an image without bytes of its own is identified by store and path; otherwise the path
    // could name different content from the data it carries.
    const bool stored = !image.imageData && image.imageStore && image.imagePath;
    const std::pair<const DocumentImageStore*, QString> place(image.imageStore.get(),
                                                              stored ? *image.imagePath : QString());
    // A known path returns before the bytes are resolved, so a repeated picture is not loaded
    // again.
    if (stored)
        if (const auto known = m_imagesByPath.constFind(place); known != m_imagesByPath.cend())
            return m_images[*known].id;
    std::optional<QByteArray> bytes = image.resolveImageData();
    if (!bytes)
        return std::nullopt;
    std::optional<size_t> index;
    // Copies of a QByteArray share one buffer, so equal address and size mean equal bytes without
    // comparing them. The address stays valid as a key because m_images holds on to the data.
    // Empty arrays are left out, as unrelated ones can share an address.
    if (const auto shared = m_imagesByBuffer.constFind(bytes->constData());
        !bytes->isEmpty() && shared != m_imagesByBuffer.cend() && m_images[*shared].data.size() == bytes->size())
        index = *shared;
    const size_t hash = qHash(*bytes);
    // Equal hashes do not prove equal content, so each candidate under this hash is compared byte
    // for byte. The loop is skipped when the buffer lookup has already found the picture.
    for (auto it = m_imagesByHash.constFind(hash); !index && it != m_imagesByHash.cend() && it.key() == hash; ++it)
        if (m_images[*it].data == *bytes)
            index = *it;
    if (!index) {
        // Taken before push_back, so it is the position the new entry will have.
        index = m_images.size();
        m_imagesByHash.insert(hash, *index);
        if (!bytes->isEmpty())
            m_imagesByBuffer.insert(bytes->constData(), *index);
        // The braces evaluate left to right, so the format is read before the bytes are moved
        // away. The move hands over the buffer itself, which keeps the address recorded above
        // correct.
        m_images.push_back({number, ImageFormat::of(*bytes), std::move(*bytes)});
    }
    // The path is recorded even when the bytes matched an existing picture, so its next use ends
    // at the first lookup.
    if (stored)
        m_imagesByPath.insert(place, *index);
    return m_images[*index].id;
}

void DocxWriter::writeImageRun(QByteArray& out, const ImageRun& image) {
    // The number is only offered here and taken below. With m_nextRelId at 7, a new picture gives
    // drawing 7 and rImg7; the same picture used again at 8 gives drawing 8, still with rImg7.
    const std::optional<qint64> picture = registerImage(image, m_nextRelId);
    if (!picture)
        return; // nothing to show: the run is left out and takes no number
    // Every drawing has a number of its own; the picture may be shared.
    const qint64 n = m_nextRelId++;
    const qint64 cx = LengthUnits::emu(image.width);
    const qint64 cy = LengthUnits::emu(image.height);
    const QString description = image.altText.value_or(QStringLiteral("Image"));

    out += "<w:r><w:drawing>";
    if (image.wrapMode == WrapMode::Inline) {
        out += "<wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">";
        appendExtent(out, "wp:extent", cx, cy);
        appendDocProperties(out, n, "Picture ", &description);
    } else {
        writeAnchorOpening(out, image.anchorPosition);
        appendExtent(out, "wp:extent", cx, cy);
        out += "<wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/>";
        appendWrap(out, image.wrapMode);
        appendDocProperties(out, n, "Picture ", &description);
        out += "<wp:cNvGraphicFramePr><a:graphicFrameLocks "
               "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" noChangeAspect=\"1\"/>"
               "</wp:cNvGraphicFramePr>";
    }
    // The pic prefix is declared on the spot, but a:graphic relies on an enclosing element of the
    // document to bind the a prefix.
    out += "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
           "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:nvPicPr><pic:cNvPr";
    appendNumberAttribute(out, "id", n);
    out += " name=\"Picture ";
    appendNumber(out, n);
    // r:embed names a package relationship, so the picture's relationship must carry the same rImg
    // id.
    out += "\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"rImg";
    appendNumber(out, *picture);
    out += "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/>";
    appendExtent(out, "a:ext", cx, cy);
    out += "</a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData>"
           "</a:graphic>";
    out += image.wrapMode == WrapMode::Inline ? "</wp:inline>" : "</wp:anchor>";
    out += "</w:drawing></w:r>";
}

void DocxWriter::writeShapeRun(QByteArray& out, const ShapeRun& shape) {
    // Markup of its own goes back as it stands, when it parses in a paragraph.
    if (shape.originalXML && XmlFragment::isWellFormed(*shape.originalXML, XmlFragment::documentPrefixes())) {
        out += shape.originalXML->toUtf8();
        return;
    }
    if (!enterNesting()) {
        // A refused level is left again too, so both ways out after enterNesting are paired with
        // leaveNesting.
        leaveNesting();
        return;
    }
    const qint64 cx = LengthUnits::emu(shape.width);
    const qint64 cy = LengthUnits::emu(shape.height);

    // The shape element first: its text box takes numbers before the shape.
    QByteArray wsp = "<wps:wsp><wps:cNvSpPr/><wps:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/>";
    appendExtent(wsp, "a:ext", cx, cy);
    wsp += "</a:xfrm><a:prstGeom";
    appendAttribute(wsp, "prst", shape.presetGeometry.value_or(QStringLiteral("rect")));
    wsp += "><a:avLst/></a:prstGeom>";
    if (const auto fill = validColor(shape.fillColor))
        wsp += "<a:solidFill><a:srgbClr val=\"" + fill->toLatin1() + "\"/></a:solidFill>";
    else
        wsp += "<a:noFill/>";
    const auto outline = validColor(shape.outlineColor);
    // A colour or a width alone is enough for an outline. A width without a usable colour is drawn
    // black; a colour without a width gets 12700 EMU, which is one point.
    if (outline || shape.outlineWidth > 0) {
        qint64 width = std::min(LengthUnits::emu(shape.outlineWidth), kMaxLineWidth);
        if (outline && width <= 0)
            width = 12700;
        wsp += "<a:ln";
        appendNumberAttribute(wsp, "w", width);
        wsp += "><a:solidFill><a:srgbClr val=\"" + (outline ? outline->toLatin1() : QByteArray("000000")) +
               "\"/></a:solidFill></a:ln>";
    }
    wsp += "</wps:spPr>";
    // w:txbxContent must hold at least one block, so a shape without paragraphs gets no text box
    // at all.
    if (!shape.textParagraphs.empty()) {
        wsp += "<wps:txbx><w:txbxContent>";
        for (const Paragraph& paragraph : shape.textParagraphs)
            writeParagraph(wsp, paragraph, nullptr);
        wsp += "</w:txbxContent></wps:txbx>";
    }
    wsp += "<wps:bodyPr rot=\"0\" spcFirstLastPara=\"0\" vertOverflow=\"overflow\" horzOverflow=\"overflow\" "
           "vert=\"horz\" wrap=\"square\" lIns=\"91440\" tIns=\"45720\" rIns=\"91440\" bIns=\"45720\" anchor=\"t\" "
           "anchorCtr=\"0\"/></wps:wsp>";
    // If the text box took 4 and 5, the shape becomes 6, although its docPr stands ahead of them
    // in the output.
    const qint64 n = m_nextRelId++;

    // A reader that understands the wps namespace takes the Choice, others the Fallback. Requires
    // refers to the prefix, so xmlns:wps has to be declared in scope.
    out += "<w:r><mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
           "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\">"
           "<mc:Choice Requires=\"wps\"><w:drawing>";
    if (shape.wrapMode == WrapMode::Inline) {
        out += "<wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">";
        appendExtent(out, "wp:extent", cx, cy);
        appendDocProperties(out, n, "Shape ", nullptr);
    } else {
        writeAnchorOpening(out, shape.anchorPosition);
        appendExtent(out, "wp:extent", cx, cy);
        out += "<wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/>";
        appendWrap(out, shape.wrapMode);
        appendDocProperties(out, n, "Shape ", nullptr);
    }
    out += "<a:graphic><a:graphicData uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\">";
    out += wsp;
    out += "</a:graphicData></a:graphic>";
    out += shape.wrapMode == WrapMode::Inline ? "</wp:inline>" : "</wp:anchor>";
    out += "</w:drawing></mc:Choice><mc:Fallback>";
    // For readers without shapes: the text box's text as run content.
    bool first = true;
    // The fallback sits inside the open w:r, where no paragraph may stand, so line breaks separate
    // the paragraphs: "A" and "B" become A, w:br, B.
    for (const Paragraph& paragraph : shape.textParagraphs) {
        if (!first)
            out += "<w:br/>";
        first = false;
        writeShapeFallback(out, paragraph.runs, m_nesting);
    }
    out += "</mc:Fallback></mc:AlternateContent></w:r>";
    leaveNesting();
}

// Depth travels as a parameter, starting from m_nesting, because this const method cannot use the
// writer's own counter. Runs of kinds not tested here are left out.
void DocxWriter::writeShapeFallback(QByteArray& out, const std::vector<Run>& runs, int nesting) const {
    if (nesting > kMaxNesting)
        return;
    for (const Run& run : runs) {
        if (const TextRun* text = run.as<TextRun>()) {
            out += "<w:t xml:space=\"preserve\">";
            XmlText::appendEscaped(out, text->text);
            out += "</w:t>";
        } else if (run.is<Tab>()) {
            out += "<w:tab/>";
        } else if (run.is<LineBreak>()) {
            out += "<w:br/>";
        } else if (const TrackedChangeRun* change = run.as<TrackedChangeRun>()) {
            // Inserted text belongs to the current wording; other revisions, such as deletions,
            // must not show up as plain text.
            if (change->revision.type == TrackedRevision::RevisionType::Insertion)
                writeShapeFallback(out, change->runs, nesting + 1);
        } else if (const ShapeRun* nested = run.as<ShapeRun>()) {
            for (const Paragraph& paragraph : nested->textParagraphs)
                writeShapeFallback(out, paragraph.runs, nesting + 1);
        }
    }
}

} // namespace orvex
