#pragma once
// GXTerminal: the display contract. Everything that shows the slide show (the
// main window, the slide viewer, each paired frame) implements it and registers
// with GXTerminalManager, which calls these operations on its own thread, never
// on the main thread. No exception may leave any of them; a display that touches
// windows moves that work to the main thread.

#include "playback/GXTerminalContent.h"

#include <QString>

class GXTerminal {
public:
    // On-screen message codes, the numbers the operation records carry. A
    // display ignores a code outside 1 to 17 (a record may hold any number); a
    // frame shows only 1, 5, 6, 16 and 17.
    enum OPType : int {
        OPPlay = 1,
        OPPause = 2,
        OPPrevious = 3,
        OPNext = 4,
        OPPreviousChannel = 5,
        OPNextChannel = 6,
        OPRotateCounterClockwise = 7,
        OPRotateClockwise = 8,
        OPLayoutMode = 9,
        OPRefresh = 10,
        OPGoToURL = 11, // never sent by the engine
        OPRepeatAll = 12,
        OPRepeatOne = 13,
        OPLoadingStarted = 14,
        OPLoadingFinished = 15,
        OPChannelStarted = 16,
        OPWarning = 17,
    };

    virtual ~GXTerminal() = default;

    // `message` is null when the code carries none.
    virtual void setOSDWithOPType(OPType opType, const QString& message) = 0;
    virtual void showContent(const GXTerminalContent::Ptr& content) = 0;
    // true when the show has started playing, false when it paused or stopped.
    virtual void setPlayingState(bool playing) = 0;
};
