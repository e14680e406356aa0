#pragma once
// GXWidgetTexts: windows and pages drawn in Qt Designer carry localisation
// keys where their texts go ("Next", "FeedAddress"); this replaces every such
// key in a widget tree by its text in a bundle's string table. A key without
// an entry shows unchanged. The application's wizards and the plug-ins'
// settings windows use it alike.
//
// Threading: main thread only (it changes widgets).

class QWidget;

namespace pw {
class Bundle;
}

namespace GXWidgetTexts {

// The window title, tool tips and placeholder texts, and the texts of labels,
// buttons and group boxes of `root` and every widget inside it.
void localize(QWidget* root, const pw::Bundle& bundle);

} // namespace GXWidgetTexts
