#pragma once
// What the page-by-page settings wizards share about their Designer pages:
// a stack of pages sized to the one shown, radio-button groups whose ids are
// the buttons' "tag" properties (the values the settings store), and the
// link-styled buttons (a service's home page, the advanced fold-out switches).
//
// Main thread only (it changes widgets).

#include <cstdint>

class QAbstractButton;
class QButtonGroup;
class QStackedWidget;

class PTWizardPages {
public:
    // Only the page of the stack that is shown counts for the stack's size.
    static void sizeStackToCurrent(QStackedWidget* stack);
    // Each button's id becomes its "tag" property.
    static void idsFromTags(QButtonGroup* group);
    // Checks the button whose id is `tag`; another value changes nothing.
    static void selectTag(QButtonGroup* group, int64_t tag);
    // Blue and underlined, without a frame.
    static void styleAsLink(QAbstractButton* button, bool centred = false);
};
