#pragma once

#include "orvex/model/Run.h"

#include <QMetaType>
#include <memory>
#include <variant>

namespace orvex {

// A floating picture or shape as an object a rich-text editor can store as an
// attribute value (under AttributeKey::orvexFloatingObject, held by
// std::shared_ptr). The drawing is fixed at creation and is a copy: changing
// the object's size or anchor does not change the run inside, nor the reverse.
// No lock of its own: change it from one thread at a time.
class OrvexFloatingObject {
public:
    using Content = std::variant<ImageRun, ShapeRun>;

    OrvexFloatingObject(Content content, double width, double height, AnchorPosition anchorPosition)
        : m_content(std::move(content)), m_width(width), m_height(height),
          m_anchorPosition(std::move(anchorPosition)) {}
    virtual ~OrvexFloatingObject() = default;

    const Content& content() const { return m_content; }
    bool isImage() const { return std::holds_alternative<ImageRun>(m_content); }

    virtual double width() const { return m_width; }
    virtual void setWidth(double width) { m_width = width; }
    virtual double height() const { return m_height; }
    virtual void setHeight(double height) { m_height = height; }
    virtual const AnchorPosition& anchorPosition() const { return m_anchorPosition; }
    virtual void setAnchorPosition(const AnchorPosition& anchor) { m_anchorPosition = anchor; }

private:
    Content m_content;
    double m_width;
    double m_height;
    AnchorPosition m_anchorPosition;
};

} // namespace orvex

Q_DECLARE_METATYPE(std::shared_ptr<orvex::OrvexFloatingObject>)
