#pragma once

#include <QAction>
#include <QMenu>
#include <QString>

// The action at `path` of a menu, its levels parted by "/" ("Cell
// Background/Light Blue"); none where a level lacks the item.
inline QAction* menuAction(QMenu* menu, const QString& path) {
    QMenu* level = menu;
    QAction* found = nullptr;
    for (const QString& part : path.split(u'/')) {
        found = nullptr;
        for (QAction* a : level->actions())
            if (a->text() == part)
                found = a;
        if (!found)
            return nullptr;
        level = found->menu() ? found->menu() : level;
    }
    return found;
}
