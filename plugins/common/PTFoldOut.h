#pragma once
// The advanced fold-out of the settings windows: a box of rarely used settings
// below the main controls. Opening grows the window downwards by a height and
// then shows the box; folding hides the box first and then shrinks the window
// by the same height. The top edge of the window stays where it is.
//
// Main thread only (it moves windows).

class QAbstractButton;
class QString;
class QWidget;

class PTFoldOut {
public:
    // Whether the size changes animate (tests turn it off to read geometry at once).
    static void setAnimated(bool animated);
    static bool isAnimated();

    static void open(QWidget* window, QWidget* box, int height);
    static void fold(QWidget* window, QWidget* box, int height);
    // Opens a hidden box, folds a shown one; returns true when it opened.
    static bool toggle(QWidget* window, QWidget* box, int height);
    // The box under a checkable switch: open while the switch is checked, by
    // its own height and the window layout's spacing, and folded by what
    // opening took; the switch reads `hideText` while the box is open and
    // `showText` while it is folded.
    static void followSwitch(QWidget* window, QAbstractButton* advancedSwitch, QWidget* box, const QString& hideText,
                             const QString& showText);
};
