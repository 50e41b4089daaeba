// The body reader's drawings: containers, size, wrap, placement and pictures.
// The pending drawing state is consumed by the next picture or shape.
#include "orvex/docx/DocxXMLParser.h"
#include "orvex/model/DocumentImageStore.h"

#include "formatkit/NumberText.h"
#include "formatkit/OOXMLArchive.h"

namespace orvex {
namespace {

// A missing attribute counts as "0" and unreadable text also gives 0. For example, 114300 EMU
// become 9 points.
double emuToPoints(std::optional<std::string_view> text) {
    const auto v = NumberText::parse(text.value_or("0"));
    return v ? *v / 12700.0 : 0;
}

} // namespace

// Sets the complete defaults for an anchored drawing, which the position and wrap elements inside
// it then overwrite. behindDoc has to be read here, since wrapElement needs it later to interpret
// wrapNone.
void DocxXMLParser::startAnchor(const DocxAttributes& a) {
    m_pendingWrap = WrapMode::Square;
    const auto behind = a.get("behindDoc", "wp");
    m_pendingBehindDoc = behind && *behind == "1";
    const auto height = a.get("relativeHeight", "");
    auto z = NumberText::parseInteger(height.value_or("0"));
    AnchorPosition anchor;
    anchor.horizontalRelativeTo = HRelativeTo::Column;
    anchor.horizontalValue = PositionOffset{0};
    anchor.verticalRelativeTo = VRelativeTo::Paragraph;
    anchor.verticalValue = PositionOffset{0};
    anchor.wrapDistanceTop = emuToPoints(a.get("distT", ""));
    anchor.wrapDistanceBottom = emuToPoints(a.get("distB", ""));
    anchor.wrapDistanceLeft = emuToPoints(a.get("distL", ""));
    anchor.wrapDistanceRight = emuToPoints(a.get("distR", ""));
    anchor.behindDoc = m_pendingBehindDoc;
    anchor.relativeHeight = z && *z >= 0 ? quint64(*z) : 0;
    m_pendingAnchor = anchor;
}

void DocxXMLParser::startPosition(bool horizontal, const DocxAttributes& a) {
    const auto from = a.text("relativeFrom", "");
    if (horizontal) {
        m_inPositionH = true;
        m_positionHRelativeFrom = from.value_or(QStringLiteral("column"));
    } else {
        m_inPositionV = true;
        m_positionVRelativeFrom = from.value_or(QStringLiteral("paragraph"));
    }
    // Cleared at both start and end, so text from the horizontal position cannot leak into the
    // vertical one.
    m_pendingPosOffset.clear();
    m_pendingAlignment.clear();
}

void DocxXMLParser::endPosition(bool horizontal) {
    PositionValue value;
    // Alignment wins if both texts are present. Without it the position is an offset, and an empty
    // or unreadable one counts as 0.
    if (!m_pendingAlignment.isEmpty()) {
        value = PositionAlignment{m_pendingAlignment.trimmed()};
    } else {
        const auto offset = NumberText::parseInteger(QStringView(m_pendingPosOffset).trimmed());
        value = PositionOffset{offset.value_or(0)};
    }
    // Without a pending anchor the value is dropped, but the flag and the buffers below are still
    // reset.
    if (m_pendingAnchor) {
        if (horizontal) {
            // An unknown keyword falls back to the column here and to the paragraph below, the
            // same origins startAnchor sets.
            m_pendingAnchor->horizontalRelativeTo =
                hRelativeToFromText(m_positionHRelativeFrom).value_or(HRelativeTo::Column);
            m_pendingAnchor->horizontalValue = value;
        } else {
            m_pendingAnchor->verticalRelativeTo =
                vRelativeToFromText(m_positionVRelativeFrom).value_or(VRelativeTo::Paragraph);
            m_pendingAnchor->verticalValue = value;
        }
    }
    (horizontal ? m_inPositionH : m_inPositionV) = false;
    m_pendingPosOffset.clear();
    m_pendingAlignment.clear();
}

void DocxXMLParser::wrapElement(E element) {
    switch (element) {
    case E::WrapSquare:
        m_pendingWrap = WrapMode::Square;
        break;
    case E::WrapTight:
    // WrapMode has no use for wrapThrough here apart from Tight, so such a drawing is written back
    // as wrapTight.
    case E::WrapThrough:
        m_pendingWrap = WrapMode::Tight;
        break;
    case E::WrapTopAndBottom:
        m_pendingWrap = WrapMode::TopAndBottom;
        break;
    case E::WrapNone:
        m_pendingWrap = m_pendingBehindDoc ? WrapMode::Behind : WrapMode::Floating;
        break;
    default:
        break;
    }
}

// Each side is replaced only by a readable number, otherwise the earlier value stays. A cx of
// 2540000 gives 200 points.
void DocxXMLParser::extent(const DocxAttributes& a) {
    if (const auto cx = a.get("cx", ""))
        if (const auto v = NumberText::parse(*cx))
            m_pendingWidth = *v / 12700.0;
    if (const auto cy = a.get("cy", ""))
        if (const auto v = NumberText::parse(*cy))
            m_pendingHeight = *v / 12700.0;
}

// Inline is the resting state, so a drawing without wp:anchor needs nothing set to be read as
// inline.
void DocxXMLParser::resetPendingDrawing() {
    m_pendingWidth = 0;
    m_pendingHeight = 0;
    m_pendingWrap = WrapMode::Inline;
    m_pendingBehindDoc = false;
    m_pendingAnchor.reset();
}

void DocxXMLParser::blip(const DocxAttributes& a) {
    const auto id = a.text("embed", "r");
    if (!id)
        return;
    const DocxRelationship* rel = m_relationships.find(*id);
    // A picture outside the package is never fetched.
    if (!rel || rel->type != u"image" || rel->isExternal)
        return;
    // Targets are taken relative to the word folder: "media/a.png" becomes "word/media/a.png", and
    // "../" steps are dropped first.
    QString target = rel->target;
    target.remove(QStringLiteral("../"));
    const QString path = QStringLiteral("word/") + target;
    // A size that is missing, zero or negative gets a default of 200 by 150 points, each side on
    // its own.
    const double width = m_pendingWidth > 0 ? m_pendingWidth : 200.0;
    const double height = m_pendingHeight > 0 ? m_pendingHeight : 150.0;
    const WrapMode wrap = m_pendingWrap;
    const std::optional<AnchorPosition> anchor = m_pendingAnchor;
    // The values were copied above because this clears them. Without the reset, the next drawing
    // could inherit this one's size, wrap or anchor.
    resetPendingDrawing();

    ImageRun image;
    if (m_imageStore) {
        // Only the path is handed over along with the store; this branch reads no bytes and does
        // not count towards the total.
        image = ImageRun::fromStore(m_imageStore, path, width, height, std::nullopt, wrap, anchor);
    } else {
        // Without a store the bytes are read now, up to a total for the part.
        if (!m_archive)
            return;
        // The declared size is checked before reading, so a part that would exceed the total is
        // not unpacked. The running total then grows by the bytes actually read.
        const auto declared = m_archive->partSize(path);
        if (!declared || m_totalImageBytes + *declared > kMaxTotalImageBytes)
            return;
        auto bytes = m_archive->readPart(path);
        if (!bytes.ok())
            return;
        m_totalImageBytes += bytes.value().size();
        image = ImageRun::withData(bytes.take(), width, height, std::nullopt, wrap, anchor);
    }
    if (m_currentParagraph) {
        // Text held back so far comes before the picture in the paragraph, so it is appended
        // first.
        flushHeldText();
        appendToParagraph(std::move(image));
    }
}

} // namespace orvex
