#pragma once
// GXValueMenu: the settings menus whose items carry their value in their tag
// (seconds of the slide interval and channel timer, transition numbers, layout
// and smart-zoom modes). The main window's settings menus and the slide
// viewer's own menus are filled from the same lists, and both set their check
// marks from the stored value each time a menu opens.
//
// Threading: main thread only (menus are widgets); the lists are constants.

#include <QString>

#include <functional>
#include <vector>

class QAction;
class QMenu;

namespace GXValueMenu {

struct Item {
    const char* titleKey; // a localisation key, shown as itself without an entry
    int tag;
};

// The values offered, in menu order.
const std::vector<Item>& slideShowIntervals();
const std::vector<Item>& channelTimers();
const std::vector<Item>& transitions();
const std::vector<Item>& renderModes();
const std::vector<Item>& smartZoomModes();
// The repeat menu: repeat all (tag 0) first, repeat the current channel second.
const std::vector<Item>& repeatModes();

// Appends one checkable item per value to the menu; choosing one calls `action` with it.
void fill(QMenu& menu, const std::vector<Item>& items, const std::function<void(QAction*)>& action);
// A checkable item with that title and tag.
QAction* addItem(QMenu& menu, const char* titleKey, int tag, const std::function<void(QAction*)>& action);

int tag(const QAction* item);
void setTag(QAction* item, int tag);
// The first item of the menu whose tag is `tag`, or none.
QAction* itemWithTag(const QMenu& menu, int tag);
// Unchecks every item, then checks the first whose tag is `tag` (none when no item has it).
void checkItemWithTag(QMenu& menu, int tag);

} // namespace GXValueMenu
