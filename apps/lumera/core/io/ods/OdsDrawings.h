#pragma once

#include <QtGlobal>
#include <string_view>

// The drawn objects of a spreadsheet's content (shapes, text boxes,
// pictures, form controls), which are not read: they are counted for the
// open's note, and their paragraphs never reach the cell they are anchored
// to. A frame that shows an embedded chart or object, with the pictures
// that stand in for it where it cannot be drawn, is no picture: the
// manifest names what it embeds.
class OdsDrawings {
public:
    struct Counts {
        qint64 pictures = 0;
        qint64 shapes = 0;
        qint64 controls = 0;
        qint64 objects = 0; // OLE objects, plug-ins and the like, which the manifest does not list
        Counts& operator+=(const Counts& other) {
            pictures += other.pictures;
            shapes += other.shapes;
            controls += other.controls;
            objects += other.objects;
            return *this;
        }
    };

    // Whether the element named `qualified` begins a drawn object.
    static bool startsObject(std::string_view qualified);

    // Inside a drawn object: its elements go to element() and end().
    bool inside() const { return m_depth > 0; }
    void start(std::string_view qualified);
    void element(std::string_view qualified);
    // An element ends; when it ends the object, the object is counted in `into`.
    void end(Counts& into);

private:
    enum class Kind { Frame, Shape, Control };
    Kind m_kind = Kind::Shape;
    int m_depth = 0;
    bool m_image = false;    // a frame showing a picture
    bool m_embedded = false; // a frame showing an embedded chart or object
    bool m_foreign = false;  // one the manifest lists as no document of its own
};
