#pragma once
// GXGalleryCardFrame: what moving a frame's gallery between its memory cards
// asks of the frame: its cards, the start and end of a transfer, the gallery
// commands and their answers, the gallery's card. gxGalleryCardFrame() gives
// the frame link's frames this face; tests give scripted frames.
//
// Threading: every member may be called from any thread; the waits block the
// calling thread (a job's own).

#include "frame-link/GXDevice.h"
#include "platform/Value.h"

#include <QString>

#include <memory>
#include <optional>

class GXGalleryCardFrame {
public:
    virtual ~GXGalleryCardFrame() = default;

    // "MyGalleryLocation" and "cards" (each with "CardName", "CardTotalFree", "hasGallery").
    virtual pw::Value deviceProperty() const = 0;
    // The link is up; a closed link ends every wait.
    virtual bool isConnected() const = 0;
    // Starts a transfer; a handle whose answer says whether the frame accepted,
    // empty when it could not be asked.
    virtual QString setSyncProperty() = 0;
    virtual bool sendSyncResult(bool completed) = 0;
    virtual QString deleteGallery(const QString& card) = 0;
    virtual QString copyGalleryFrom(const QString& fromCard, const QString& toCard) = 0;
    virtual QString getGallerySize(const QString& card) = 0;
    // The answer (with "result"), or nothing after `timeOut` seconds or once the link closed.
    virtual std::optional<pw::Dictionary> getAsyncCmdResult(const QString& handle, double timeOut) = 0;
    virtual bool setSyncLocation(const QString& card) = 0;
    virtual bool getDeviceProperty() = 0;
    virtual bool getCardProperty(const QString& card) = 0;
};

// The frame link's frame as a gallery-card frame; none for any other device.
std::shared_ptr<GXGalleryCardFrame> gxGalleryCardFrame(const GXDevice::Ptr& device);
