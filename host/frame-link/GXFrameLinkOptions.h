#pragma once
// GXFrameLinkOptions: every time and port of the frame link in one place, so
// that tests can run a whole link in milliseconds. The defaults are what a
// frame expects; the application never changes them.
//
// A plain value, copied into each frame when it is made.

#include "platform/Clock.h"

#include <cstdint>

struct GXFrameLinkOptions {
    using Duration = pw::Clock::Duration;

    // Ports of discovery (UDP) and of the two links (TCP).
    uint16_t discoveryPort = 7777;
    uint16_t linkPort = 6666;

    // Send and receive time-outs of the TCP links.
    Duration socketTimeOut = pw::seconds(10);

    // Discovery and handshake: a probe leaves when more than `probeInterval`
    // has passed since the last one; two probes per adapter.
    Duration probeInterval = pw::seconds(1.0);
    Duration discoveryWait = pw::seconds(0.5);
    Duration handshakeWait = pw::seconds(1.0);
    int probesPerAdapter = 2;

    // Reader thread: one wait slice; keep-alives after three empty slices,
    // the link lost after the sixth; each keep-alive waits three slices of
    // `keepAliveWait` for its answer.
    Duration readerWait = pw::seconds(2);
    Duration keepAliveWait = pw::seconds(2);
    int keepAliveWaits = 3;
    int idleWaitsBeforeKeepAlive = 3;
    int idleWaitsBeforeLoss = 6;

    // Attempts at each TCP connection.
    int connectAttempts = 3;
    // A link lost for longer than this resets the remote's browsing state.
    Duration browsingStateLifetime = pw::seconds(100);

    // On-screen messages: only the last of a burst within this time is drawn.
    Duration messageDelay = pw::seconds(0.5);

    // Transfers: the wait for the frame's start answer, for a channel's file
    // list and for a deletion's answer; a held (paused) transfer says so every
    // `syncPausedInterval` and gives up after `syncPauseLimit`.
    Duration syncStartWait = pw::seconds(30);
    Duration fileListWait = pw::seconds(86400);
    Duration deletionAnswerWait = pw::seconds(300);
    Duration syncPausedInterval = pw::seconds(0.5);
    Duration syncPauseLimit = pw::seconds(3600);

    // Registry: the reconnect timer of a paired frame that is away.
    Duration reconnectInterval = pw::seconds(10);

    // Largest data part the frame may announce for any packet; more ends the link.
    uint32_t maxFrameDataLength = 4u * 1024u * 1024u;
};
