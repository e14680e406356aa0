#pragma once
// Settings windows and pages are drawn in Qt Designer with localisation keys
// where their texts go ("FeedAddress", "Next"); this replaces every such key
// in a widget tree by its text in the plug-in's string table. A key without
// an entry shows unchanged.
//
// Main thread only (it changes widgets).

class QWidget;

namespace pw {
class Bundle;
}

class PTLocalizedWidgets {
public:
    // The window title, tool tips and placeholder texts, and the texts of
    // labels, buttons and group boxes of `root` and every widget inside it.
    static void localize(QWidget* root, const pw::Bundle* bundle);
};
