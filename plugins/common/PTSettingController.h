#pragma once
// What the skeleton asks of a plug-in's settings controller (its settings
// window or wizard). The principal class owns the controller; everything here
// runs on the main thread.

#include "platform/Value.h"

#include <QString>

#include <functional>

class QWidget;

class PTSettingController {
public:
    // Where a finished window sends the new settings and the channel name typed.
    using ResultSelector = std::function<void(const pw::Dictionary& settings, const QString& channelName)>;

    virtual ~PTSettingController() = default;

    virtual void setResultDelegate(ResultSelector selector) = 0;
    // The controller's window; nullptr for a controller without one.
    virtual QWidget* mainWindow() = 0;
    // Fills the window from the settings (nullptr: the plug-in's defaults) and
    // the channel's title (null: none), and brings it to the front.
    virtual void showWindowWithUserInfo(const pw::Dictionary* userInfo, const QString& channelName) = 0;
    // Orders the window out; sends nothing.
    virtual void close() = 0;
};
