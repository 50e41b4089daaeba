#pragma once

#include "io/ods/OdsAttributes.h"
#include "model/Sheet.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <string_view>

class NotKept;

// The auto filters of an OpenDocument spreadsheet: database ranges that show
// filter buttons, with their filters of "=" conditions (one value, LibreOffice's
// set of values, an or of values on one column, an and across columns) as
// the sheets' auto filters hold them.
namespace OdsAutoFilters {

// Reads the database ranges from the content's elements, as they come.
class Reader {
public:
    // True when the element belongs to a database range.
    bool start(std::string_view local, const OdsAttributes& a);
    void end(std::string_view local);

    // Puts each range's filter on its sheet (the first on a sheet wins), the
    // rows the file hid under it its own; counts in `notKept` the conditions
    // a sheet's filter cannot hold, whose rows stay hidden.
    void fill(QList<Sheet>& sheets, bool date1904, NotKept& notKept) const;

private:
    struct Condition {
        int field = 0;
        QSet<QString> values;
        bool held = true;
        int orGroup = -1; // the filter-or it stands in; -1: none
        bool hasSetItems = false;
    };
    struct Range {
        QString sheetName;
        FilterRange range;
        QList<Condition> conditions;
        bool held = true;
    };

    std::optional<Range> m_range; // the range being read, when it shows buttons
    int m_depth = 0;              // elements open inside it
    QList<int> m_orGroups;        // the open filter-or and filter-and elements: a group, or -1 for an and
    int m_groupCount = 0;
    QList<Range> m_ranges;
};

// The database ranges of the sheets' auto filters, after the tables
// (`tableNames` as written, in the sheets' order).
void write(QByteArray& out, const QList<Sheet>& sheets, const QStringList& tableNames);

} // namespace OdsAutoFilters
