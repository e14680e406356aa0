#pragma once
// What the page-by-page settings wizards share about their Designer pages:
// a stack of pages sized to the one shown, radio-button groups whose ids are
// the buttons' "tag" properties (the values the settings store), and the
// link-styled buttons (a service's home page, the advanced fold-out switches);
// and showing a page with the window fitted to it, the checked tag of a group,
// and bringing a window to the front, centred on its screen when it opens.
//
// Main thread only (it changes widgets).

#include <cstdint>

class QAbstractButton;
class QButtonGroup;
class QStackedWidget;
class QWidget;

class PTWizardPages {
public:
    // Only the page of the stack that is shown counts for the stack's size.
    static void sizeStackToCurrent(QStackedWidget* stack);
    // Each button's id becomes its "tag" property.
    static void idsFromTags(QButtonGroup* group);
    // Checks the button whose id is `tag`; another value changes nothing.
    static void selectTag(QButtonGroup* group, int64_t tag);
    // Blue and underlined, without a frame; `pointSize` 0 keeps the font's size.
    static void styleAsLink(QAbstractButton* button, bool centred = false, int pointSize = 0);

    // Shows `page` of the stack and fits the window to it.
    static void showPage(QStackedWidget* pages, QWidget* page, QWidget* window);
    // The checked button's id, 0 when none is checked.
    static int checkedTag(const QButtonGroup* group);
    static void bringToFront(QWidget* window);
    // Shows the window and brings it to the front where it is.
    static void showInFront(QWidget* window);
};
