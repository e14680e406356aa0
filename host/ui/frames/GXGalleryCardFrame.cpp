/*
 * Adapts a Tiberne frame to the GXGalleryCardFrame interface, so that callers can run gallery and
 * card commands without depending on the concrete device class. A factory checks the device's
 * runtime type and wraps it, and the wrapper passes each call and its result straight through.
 */
#include "ui/frames/GXGalleryCardFrame.h"

#include "frame-link/GXDeviceTiberne.h"

namespace {

class TiberneCardFrame : public GXGalleryCardFrame {
public:
    explicit TiberneCardFrame(std::shared_ptr<GXDeviceTiberne> frame) : m_frame(std::move(frame)) {}

    pw::Value deviceProperty() const override { return m_frame->deviceProperty(); }
    bool isConnected() const override { return m_frame->isConnected(); }
    QString setSyncProperty() override { return m_frame->setSyncProperty(); }
    bool sendSyncResult(bool completed) override { return m_frame->sendSyncResult(completed); }
    QString deleteGallery(const QString& card) override { return m_frame->deleteGallery(card); }
    QString copyGalleryFrom(const QString& from, const QString& to) override { return m_frame->copyGalleryFrom(from, to); }
    QString getGallerySize(const QString& card) override { return m_frame->getGallerySize(card); }
    std::optional<pw::Dictionary> getAsyncCmdResult(const QString& handle, double timeOut) override
    {
        return m_frame->getAsyncCmdResult(handle, timeOut);
    }
    bool setSyncLocation(const QString& card) override { return m_frame->setSyncLocation(card); }
    bool getDeviceProperty() override { return m_frame->getDeviceProperty(); }
    bool getCardProperty(const QString& card) override { return m_frame->getCardProperty(card); }

private:
    // Shared ownership keeps the frame alive as long as the adapter; it is non-null because the
    // factory tests it first.
    std::shared_ptr<GXDeviceTiberne> m_frame;
};

} // namespace

// Returns null when the device is null or of another type, so callers must test the result. Each
// successful call builds a new adapter, but adapters of one device share the same underlying
// frame.
std::shared_ptr<GXGalleryCardFrame> gxGalleryCardFrame(const GXDevice::Ptr& device)
{
    auto frame = std::dynamic_pointer_cast<GXDeviceTiberne>(device);
    return frame ? std::make_shared<TiberneCardFrame>(std::move(frame)) : nullptr;
}
