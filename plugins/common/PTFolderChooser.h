#pragma once
// The folder chooser of the settings windows: the desktop's folder dialog as a
// sheet on the window (folders only), starting at a folder when it exists. Its
// end is handed to the caller as the window's own end operation does it: 1
// and the chosen folder for OK, 0 and an empty text otherwise.
//
// Main thread only.

#include <QString>

#include <functional>

class QWidget;

class PTFolderChooser {
public:
    using DidEnd = std::function<void(int returnCode, const QString& chosenFolder)>;

    // Returns at once; the dialog deletes itself when it ends.
    static void open(QWidget* window, const QString& startFolder, DidEnd didEnd);
};
