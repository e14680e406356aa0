#pragma once
// What the synchronisation tests share: a host fixture whose My Gallery lies
// in the test's temporary folder, gallery channels made there with small
// pictures of their own colour, and runs of a transfer on the manual clock.

#include "FrameLinkTestSupport.h"

#include "gallery/GXPhotoLibraryManager.h"

#include <QStringList>

namespace frametest {

class FrameSyncFixture : public FrameLinkFixture {
protected:
    FrameSyncFixture();
    // Ends the links of the frames the test connected, once their transfers
    // are over, so that no frame outlives the host it talks to.
    void TearDown() override;

    // A connected frame (see connectedDevice()) that the fixture disconnects.
    GXDeviceTiberne::Ptr connectedFrame(framesim::FrameSimulator& frame);

    GXPhotoLibraryManager& gallery() { return m_host->gallery(); }
    // A gallery channel with one album per entry of `photosPerAlbum`, each
    // photo a small JPEG of its own written into the gallery.
    GXPLChannel::Ptr addGalleryChannel(const QString& title, const std::vector<int>& photosPerAlbum);
    static GXPLAlbum::Ptr addAlbum(const GXPLChannel::Ptr& channel, const QString& title, int photos);
    static GXPLPhoto::Ptr addPhoto(const GXPLAlbum::Ptr& album, const QString& title);

    // Starts a synchronisation and moves the clock on until it has ended.
    bool synchronise(const GXDeviceTiberne::Ptr& device, const std::vector<GXPLChannel::Ptr>& channels,
                     bool deleteFirst = false, double seconds = 60);
    // Moves the clock on until the frame's transfer thread has ended.
    bool transferEnds(const GXDeviceTiberne::Ptr& device, double seconds = 60);

    // The paths of the files the frame received, in order.
    static QStringList uploads(const framesim::FrameSimulator& frame);
    // The messages of "DeviceSyncError", in order.
    QStringList syncMessages() const;
    static QString text(const char* key);
    // A frame's answer packet: the mode, the command id and the data.
    static QByteArray answerPacket(uint8_t mode, const QString& id, const QByteArray& data);

private:
    std::vector<GXDeviceTiberne::Ptr> m_devices;
};

} // namespace frametest
