/*
 * Builds gallery content for the synchronisation tests and drives transfers against simulated
 * frames. A channel is filled from the top down: addGalleryChannel() makes the albums through
 * addAlbum(), which makes the photos through addPhoto(). Devices from connectedFrame() are kept in
 * m_devices, which TearDown() works through after each test. Runs begin with syncToDevice() and
 * end in transferEnds(), while the remaining helpers turn recorded packets and notices into lists
 * that a test can compare.
 */
#include "FrameSyncSupport.h"

#include "frame-link/GXFrameFiles.h"
#include "platform/Bundle.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QUuid>

namespace frametest {

namespace {

QString newUUID()
{
    // QUuid writes its hex digits in lower case, so the ids are raised to upper case here.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

FrameSyncFixture::FrameSyncFixture() : FrameLinkFixture(Services::Host)
{
    const QString folder = m_dir.file("gallery");
    QDir().mkpath(folder);
    gallery().setPhotoLibraryPath(folder);
}

void FrameSyncFixture::TearDown()
{
    for (const auto& device : m_devices) {
        // Stopping first keeps the wait from sitting through the rest of a run; the link is closed
        // only after that wait.
        device->stopSync();
        EXPECT_TRUE(transferEnds(device));
        device->disconnect();
    }
    m_devices.clear();
}

GXDeviceTiberne::Ptr FrameSyncFixture::connectedFrame(framesim::FrameSimulator& frame)
{
    auto device = connectedDevice(frame);
    m_devices.push_back(device);
    return device;
}

GXPLChannel::Ptr FrameSyncFixture::addGalleryChannel(const QString& title, const std::vector<int>& photosPerAlbum)
{
    auto channel = GXPLChannel::channel();
    channel->setUuid(newUUID());
    channel->setTitle(title);
    channel->setDescription(QStringLiteral("<b>About</b> ") + title);
    gallery().addChannel(channel);
    // "Trip" with {2, 1} gives "Trip album 0" with two photos and "Trip album 1" with one.
    for (size_t i = 0; i < photosPerAlbum.size(); ++i)
        addAlbum(channel, QStringLiteral("%1 album %2").arg(title).arg(i), photosPerAlbum[i]);
    return channel;
}

GXPLAlbum::Ptr FrameSyncFixture::addAlbum(const GXPLChannel::Ptr& channel, const QString& title, int photos)
{
    auto album = GXPLAlbum::album();
    album->setUuid(newUUID());
    album->setAlbumID(album->uuid());
    album->setTitle(title);
    channel->addAlbum(album);
    for (int j = 0; j < photos; ++j)
        addPhoto(album, QStringLiteral("%1 photo %2").arg(title).arg(j));
    return album;
}

GXPLPhoto::Ptr FrameSyncFixture::addPhoto(const GXPLAlbum::Ptr& album, const QString& title)
{
    auto photo = GXPLPhoto::photo();
    photo->setPid(photo->uuid());
    photo->setTitle(title);
    album->addPhoto(photo);
    QImage picture(48, 32, QImage::Format_RGB32);
    // The colour depends on the title alone, so photos with the same title get the same picture.
    picture.fill(PictureSource::colourOf(title));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 90);
    EXPECT_TRUE(photo->writeImageData(jpeg));
    return photo;
}

bool FrameSyncFixture::synchronise(const GXDeviceTiberne::Ptr& device, const std::vector<GXPLChannel::Ptr>& channels,
                                   bool deleteFirst, double seconds)
{
    device->syncToDevice(channels, deleteFirst);
    return transferEnds(device, seconds);
}

bool FrameSyncFixture::transferEnds(const GXDeviceTiberne::Ptr& device, double seconds)
{
    return advanceUntil([&] { return !device->transferRunning(); }, seconds);
}

QStringList FrameSyncFixture::uploads(const framesim::FrameSimulator& frame)
{
    QStringList paths;
    // Type 0 marks a file in this mode; completedResults() in the tests counts type 1. The path is
    // read from at most the first 255 bytes, or fewer when the packet is shorter: 40 bytes of data
    // set the limit to 40.
    for (const framesim::Packet& p : frame.received(MODE_SET_FILE_SYNC))
        if (p.head.type == 0)
            paths << QString::fromUtf8(gxframe::textField(p.data.constData(), size_t(std::min(255, int(p.data.size())))));
    return paths;
}

QStringList FrameSyncFixture::syncMessages() const
{
    QStringList messages;
    // A notice without a message adds an empty string, so the list keeps one entry per notice.
    for (const auto& notice : m_log.notices("DeviceSyncError"))
        messages << pw::Value(notice.userInfo).stringForKey("message").value_or(QString());
    return messages;
}

QByteArray FrameSyncFixture::answerPacket(uint8_t mode, const QString& id, const QByteArray& data)
{
    GXItemHead head = GXItemHead::withMode(mode);
    head.setId(id);
    head.datalen = uint32_t(data.size());
    return gxframe::leadAndHeader(head) + data;
}

QString FrameSyncFixture::text(const char* key)
{
    return pw::Bundle::mainBundle().localizedString(QString::fromLatin1(key));
}

} // namespace frametest
