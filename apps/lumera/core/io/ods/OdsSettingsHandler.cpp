/*
 * Follows the nested config elements of the settings by depth, so that items count as a table's
 * only directly inside an entry of the "Tables" map. An entry's items are gathered by name as
 * integers and become panes when the entry ends; the first "ActiveTable" item met outside that map
 * names the table shown first. Start and end tags must move the depth for the same four element
 * names, or the levels would drift apart.
 */
#include "io/ods/OdsSettingsHandler.h"

#include "io/ods/OdsXml.h"
#include "model/Sheet.h"

#include <algorithm>

using OdsXml::localName;

void OdsSettingsHandler::startElement(std::string_view name, const XmlEventReader::Attributes& a) {
    const std::string_view local = localName(name);
    m_itemName.clear();
    m_text.clear();
    if (local == "config-item-map-named") {
        ++m_depth;
        if (a.value("config:name") == "Tables")
            m_tablesDepth = m_depth;
    } else if (local == "config-item-map-entry") {
        ++m_depth;
        if (m_tablesDepth > 0 && m_depth == m_tablesDepth + 1) {
            m_table = a.text("config:name");
            m_items.clear();
        }
    } else if (local == "config-item" || local == "config-item-map-indexed" || local == "config-item-set") {
        if (local == "config-item")
            m_itemName = a.text("config:name");
        else
            ++m_depth;
    }
}

void OdsSettingsHandler::endElement(std::string_view name) {
    const std::string_view local = localName(name);
    if (local == "config-item") {
        if (m_tablesDepth > 0 && m_depth == m_tablesDepth + 1 && !m_itemName.isEmpty())
            m_items.insert(m_itemName, m_text.trimmed().toInt());
        else if (m_tablesDepth == 0 && !m_activeRead && m_itemName == u"ActiveTable") {
            m_activeRead = true;
            activeTable = m_text;
        }
        m_itemName.clear();
        return;
    }
    if (local != "config-item-map-named" && local != "config-item-map-entry" &&
        local != "config-item-map-indexed" && local != "config-item-set")
        return;
    if (local == "config-item-map-entry" && m_tablesDepth > 0 && m_depth == m_tablesDepth + 1 &&
        !m_table.isEmpty()) {
        // An item that is missing or not a number counts as 0, so its direction stays unfrozen.
        // The clamp leaves at least one column or row after the frozen ones.
        Panes p;
        if (m_items.value(QStringLiteral("HorizontalSplitMode")) == 2)
            p.columns =
                std::clamp(m_items.value(QStringLiteral("HorizontalSplitPosition")), 0, kMaxColumns - 1);
        if (m_items.value(QStringLiteral("VerticalSplitMode")) == 2)
            p.rows = std::clamp(m_items.value(QStringLiteral("VerticalSplitPosition")), 0, kMaxRows - 1);
        if (p.rows > 0 || p.columns > 0)
            panes.insert(m_table, p);
    }
    // The map's depth was taken after its own increment, so it is compared before the decrement: a
    // map at 3 has its entries at 4 and is left when an element ends at 3.
    if (m_depth == m_tablesDepth)
        m_tablesDepth = 0;
    --m_depth;
}

void OdsSettingsHandler::text(std::string_view text) {
    if (!m_itemName.isEmpty())
        m_text += QString::fromUtf8(text.data(), qsizetype(text.size()));
}
