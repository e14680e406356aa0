#include "playback/GXTerminalContent.h"

#include "playback/GXPlaybackSettings.h"
#include "gxaddon/GXImageExtend.h"

GXTerminalContent::GXTerminalContent(GXConfigurationManager* configuration)
    : m_configuration(configuration)
{
}

GXTerminalContent::Ptr GXTerminalContent::terminalContentWithContent(const GXContent::Ptr& content,
                                                                     GXConfigurationManager* configuration)
{
    if (!content)
        return nullptr;
    auto item = std::make_shared<GXTerminalContent>(configuration);
    item->setMainImage(content->GXContent::mainImage());
    item->setTitle(content->title());
    item->setDescription(content->description());
    item->setUrl(content->url());
    item->setExif(content->exif());
    item->setDate(content->date());
    item->setUserInfo(content->userInfo());
    item->setUniqueID(content->uniqueID());
    // isCopyrighted is not carried over: a slide item is never marked copyrighted.
    return item;
}

int GXTerminalContent::rotateMode() const
{
    // An item made outside the engine has no store: it shows its picture
    // upright, as the engine's default mode does.
    if (!m_configuration)
        return 1;
    return GXPlaybackSettings(*m_configuration).rotateMode();
}

GXContent::ImagePtr GXTerminalContent::mainImage() const
{
    if (rotateMode() == 1)
        return autoRotatedMainImage();
    return m_mainImage.get();
}

GXContent::ImagePtr GXTerminalContent::autoRotatedMainImage() const
{
    // Turning a large photograph is costly and every display asks for it: made
    // once per item, and a reader that finds it made takes it without the lock.
    if (m_hasAutoRotated.load(std::memory_order_acquire))
        return m_cachedAutoRotatedMainImage;
    std::lock_guard lock(m_autoRotatedMainImageLock);
    if (!m_hasAutoRotated.load(std::memory_order_relaxed)) {
        ImagePtr stored = m_mainImage.get();
        if (!stored)
            return nullptr; // nothing cached: the next call tries again
        const auto orientation = exif().integerForKey(QStringLiteral("Orientation"));
        m_cachedAutoRotatedMainImage = GXImageExtend::rotateByExifOrientation(stored, orientation ? int(*orientation) : 0);
        m_hasAutoRotated.store(true, std::memory_order_release);
    }
    return m_cachedAutoRotatedMainImage;
}
