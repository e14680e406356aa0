/*
 * Makes an album that stores a string-table key as its title; title() looks the key up on every
 * call, so the stored field stays unlocalized.
 */
#include "channels/GXLocalizableAlbum.h"

#include "platform/Bundle.h"

std::shared_ptr<GXLocalizableAlbum> GXLocalizableAlbum::localizableAlbum(const QString& titleKey,
                                                                         const QString& albumID)
{
    auto album = std::make_shared<GXLocalizableAlbum>();
    album->setTitle(titleKey);
    album->setAlbumID(albumID);
    return album;
}

QString GXLocalizableAlbum::title() const
{
    return pw::Bundle::mainBundle().localizedString(m_title.get());
}
