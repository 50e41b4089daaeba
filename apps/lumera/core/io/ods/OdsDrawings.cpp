/*
 * Counts drawn objects while a document's elements stream past, keeping state for one object at a
 * time. Once startsObject() accepts an element, start() opens the object at depth 1; element()
 * then has to be called for each nested start and end() for each end, so that the depth returns to
 * zero exactly at the outermost object's end, where it is counted.
 */
#include "io/ods/OdsDrawings.h"

#include "io/ods/OdsXml.h"

namespace {

bool inDrawingNamespace(std::string_view qualified) {
    return qualified.starts_with("draw:") || qualified.starts_with("dr3d:");
}

} // namespace

bool OdsDrawings::startsObject(std::string_view qualified) {
    if (!inDrawingNamespace(qualified))
        return false;
    const std::string_view local = OdsXml::localName(qualified);
    // A link around an object leaves the object to be counted; the rest
    // (a layer, a glue point) draws nothing of its own.
    for (const std::string_view kind :
         {"frame", "custom-shape", "rect", "line", "polyline", "polygon", "regular-polygon", "path", "circle",
          "ellipse", "connector", "caption", "measure", "g", "control", "page-thumbnail", "scene"})
        if (local == kind)
            return true;
    return false;
}

void OdsDrawings::start(std::string_view qualified) {
    const std::string_view local = OdsXml::localName(qualified);
    // A group or scene falls to Shape and counts once, whatever it holds.
    m_kind = local == "frame" ? Kind::Frame : local == "control" ? Kind::Control : Kind::Shape;
    m_depth = 1;
    m_image = false;
    m_embedded = false;
    m_foreign = false;
}

void OdsDrawings::element(std::string_view qualified) {
    // Only a frame's direct children decide what it shows; an image nested deeper just adds to the
    // depth.
    if (m_depth == 1 && m_kind == Kind::Frame && inDrawingNamespace(qualified)) {
        const std::string_view local = OdsXml::localName(qualified);
        m_image = m_image || local == "image";
        const bool foreign =
            local == "object-ole" || local == "plugin" || local == "applet" || local == "floating-frame";
        m_embedded = m_embedded || foreign || local == "object";
        m_foreign = m_foreign || foreign;
    }
    ++m_depth;
}

void OdsDrawings::end(Counts& into) {
    if (--m_depth > 0)
        return;
    switch (m_kind) {
    case Kind::Frame:
        if (m_foreign)
            ++into.objects;
        if (m_embedded)
            return;
        if (m_image)
            ++into.pictures;
        else
            ++into.shapes; // a text box
        return;
    case Kind::Shape:
        ++into.shapes;
        return;
    case Kind::Control:
        ++into.controls;
        return;
    }
}
