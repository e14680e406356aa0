/*
 * Supplies the value lists of the settings menus and the helpers that turn them into checkable
 * items. addItem stores the value on the action as its tag; the action handlers read it with tag,
 * and checkItemWithTag compares it with a stored setting to place the mark. The lists are
 * function-local statics, so the returned references stay valid while the program runs.
 */
#include "ui/menus/GXValueMenu.h"

#include "ui/common/GXLocalized.h"

#include <QAction>
#include <QMenu>

namespace GXValueMenu {

namespace {
// Both tag and setTag use this dynamic property; an action without it reads as 0.
constexpr const char* kTagProperty = "pwTag";
}

const std::vector<Item>& slideShowIntervals()
{
    static const std::vector<Item> items = {{"3 Seconds", 3},   {"5 Seconds", 5},   {"10 Seconds", 10},
                                            {"15 Seconds", 15}, {"30 Seconds", 30}, {"1 Minute", 60},
                                            {"2 Minutes", 120}, {"5 Minutes", 300}};
    return items;
}

const std::vector<Item>& channelTimers()
{
    static const std::vector<Item> items = {{"Off", 0},           {"1 Minute", 60},     {"5 Minutes", 300},
                                            {"10 Minutes", 600},  {"30 Minutes", 1800}, {"1 Hour", 3600}};
    return items;
}

const std::vector<Item>& transitions()
{
    // Tags need not follow the menu order: "Random" comes last but has -1.
    static const std::vector<Item> items = {{"None", 0},         {"Swipe", 1},   {"Dissolve", 2}, {"Swipe Across", 3},
                                            {"Mod", 4},          {"Flash", 5},   {"Ripple", 6},   {"Copy Machine", 7},
                                            {"Page Curl", 8},    {"Random", -1}};
    return items;
}

const std::vector<Item>& renderModes()
{
    static const std::vector<Item> items = {
        {"Layout Mode 1", 0}, {"Layout Mode 2", 1}, {"Layout Mode 3", 2}, {"Layout Mode 4", 3}};
    return items;
}

const std::vector<Item>& smartZoomModes()
{
    static const std::vector<Item> items = {{"No Smart Zoom", 0}, {"Smart Zoom In", 1}, {"Smart Zoom In and Fit", 2}};
    return items;
}

const std::vector<Item>& repeatModes()
{
    static const std::vector<Item> items = {{"Repeat All Channels", 0}, {"Repeat Current Channel", 1}};
    return items;
}

QAction* addItem(QMenu& menu, const char* titleKey, int value, const std::function<void(QAction*)>& action)
{
    QAction* item = menu.addAction(GXLocalized::text(titleKey));
    item->setCheckable(true);
    setTag(item, value);
    // The menu is the connection's context, so the handler is dropped when the menu or the item is
    // destroyed.
    if (action)
        QObject::connect(item, &QAction::triggered, &menu, [item, action] { action(item); });
    return item;
}

void fill(QMenu& menu, const std::vector<Item>& items, const std::function<void(QAction*)>& action)
{
    for (const Item& entry : items)
        addItem(menu, entry.titleKey, entry.tag, action);
}

int tag(const QAction* item)
{
    return item ? item->property(kTagProperty).toInt() : 0;
}

void setTag(QAction* item, int value)
{
    if (item)
        item->setProperty(kTagProperty, value);
}

QAction* itemWithTag(const QMenu& menu, int value)
{
    for (QAction* item : menu.actions())
        if (!item->isSeparator() && !item->menu() && tag(item) == value)
            return item;
    return nullptr;
}

void checkItemWithTag(QMenu& menu, int value)
{
    for (QAction* item : menu.actions())
        if (item->isCheckable())
            item->setChecked(false);
    if (QAction* item = itemWithTag(menu, value))
        item->setChecked(true);
}

} // namespace GXValueMenu
