#pragma once

#include "io/ods/OdsAttributes.h"
#include "io/ods/OdsNumberStyle.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <string_view>

// Reads the number styles of an OpenDocument spreadsheet's styles and
// content parts into format codes by style name, for the cell styles that
// name them.
class OdsNumberStyleReader {
public:
    // Inside a number style: every element goes to element() and end() until it ends.
    bool reading() const { return m_depth > 0; }

    // Starts a number style at the element `name` (qualified) when it is one.
    bool start(std::string_view name, std::string_view local, const OdsAttributes& a);
    // An element inside the number style being read.
    void element(std::string_view local, const OdsAttributes& a);
    void text(std::string_view text);
    // The end of an element inside the number style being read, itself included.
    void end();

    // The code of the number style `name`; none for a style not read (or of no code).
    std::optional<QString> code(const QString& name) const;

private:
    static OdsNumberStyle::Part part(std::string_view local, const OdsAttributes& a);

    QHash<QString, QString> m_codes;
    int m_depth = 0;
    QString m_name;
    QString m_kind;
    QList<OdsNumberStyle::Part> m_parts;
};
