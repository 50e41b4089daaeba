#pragma once

#include "formatkit/XmlEventReader.h"

#include <QHash>
#include <QString>
#include <string_view>

// Frozen panes from settings.xml: per table, a split mode of 2 freezes the
// columns (horizontal) or rows (vertical) before the split position; and the
// table shown first.
class OdsSettingsHandler : public XmlEventReader::Handler {
public:
    struct Panes {
        int rows = 0;
        int columns = 0;
    };
    QHash<QString, Panes> panes;
    // The table the first view shows ("ActiveTable"); empty when none is named.
    QString activeTable;

    void startElement(std::string_view name, const XmlEventReader::Attributes& a) override;

    void endElement(std::string_view name) override;

    void text(std::string_view text) override;

private:
    int m_depth = 0;
    int m_tablesDepth = 0;
    QString m_table;
    QString m_itemName;
    QString m_text;
    QHash<QString, int> m_items;
    bool m_activeRead = false;
};
