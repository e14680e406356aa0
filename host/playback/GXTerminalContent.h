#pragma once
// GXTerminalContent: one shown slide as the playback engine hands it to every
// display: the source's content plus its position, channel, album, content ID,
// the user's rotation, the custom-layout flag and a snapshot of the play state.
// Made and filled on the playing thread, then shared read-only by the display
// registry's thread, the frames and the user interface; only `rotateDegree`
// changes later (playing thread). Every field is atomic; the upright picture is
// made once under `m_autoRotatedMainImageLock` and read without locking afterwards.

#include "playback/GXPlayInfo.h"
#include "pictrove/GXContent.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

class GXChannel;
class GXConfigurationManager;

class GXTerminalContent : public GXContent {
public:
    using Ptr = std::shared_ptr<GXTerminalContent>;

    // A new item carrying mainImage, title, description, url, exif, date, userInfo
    // and uniqueID of `content` (shared, not copied); never copyrighted. Null for
    // null. `configuration` answers the rotate mode (upright, mode 1, when null).
    static Ptr terminalContentWithContent(const GXContent::Ptr& content,
                                          GXConfigurationManager* configuration = nullptr);

    explicit GXTerminalContent(GXConfigurationManager* configuration = nullptr);

    // The picture as displays show it: upright by its EXIF orientation while
    // "PlaybackManager"/"RotateMode" is 1, else the stored picture itself.
    ImagePtr mainImage() const override;
    // The stored picture turned upright, made on first demand and kept.
    ImagePtr autoRotatedMainImage() const;

    GX_PROPERTY(QString, serial, setSerial)
    GX_PROPERTY(std::shared_ptr<GXChannel>, channel, setChannel)
    GX_PROPERTY(GXAlbum::Ptr, album, setAlbum)
    GX_PROPERTY(QString, contentID, setContentID)
    GX_PROPERTY(GXPlayInfo, playInfo, setPlayInfo)

public:
    // Whole degrees, positive counter-clockwise.
    int rotateDegree() const { return m_rotateDegree.load(); }
    void setRotateDegree(int degrees) { m_rotateDegree.store(degrees); }

    bool shouldUseCustomLayout() const { return m_shouldUseCustomLayout.load(); }
    void setShouldUseCustomLayout(bool value) { m_shouldUseCustomLayout.store(value); }

private:
    int rotateMode() const;

    GXConfigurationManager* m_configuration;
    std::atomic<int> m_rotateDegree{0};
    std::atomic<bool> m_shouldUseCustomLayout{false};
    mutable std::atomic<bool> m_hasAutoRotated{false};
    mutable ImagePtr m_cachedAutoRotatedMainImage; // written once under the lock, then read-only
    mutable std::mutex m_autoRotatedMainImageLock;
};
