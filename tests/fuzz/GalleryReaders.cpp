// The gallery's index files as the real store reads them. Each input takes the
// place of one index ("channels.xml", a channel's "albums.xml", or an album's
// "photos.xml") in a temporary gallery folder, with small well-formed files at
// the levels above it, and a fresh store loads the gallery. The rules the
// loader keeps: no two channels, albums or photos share a folder or file (nor
// two albums of a channel an albumID), every name is a UUID, reading makes no
// folder, and what was read is written back and reads the same.

#include "GalleryReaders.h"

#include "channels/GXChannelManager.h"
#include "config/GXConfigurationManager.h"
#include "gallery/GXPLIndexFile.h"
#include "gallery/GXPhotoLibraryManager.h"
#include "platform/AtomicFile.h"
#include "platform/NotificationCenter.h"
#include "plugins/GXPictroveManager.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <memory>

namespace pwfuzz {

namespace {

using Seeds = std::vector<std::pair<QString, QByteArray>>;

const QString kChannel = QStringLiteral("6A1B2C3D-0000-4000-8000-00000000C0DE");
const QString kAlbum = QStringLiteral("6A1B2C3D-0000-4000-8000-0000000A1B00");

// A folder in memory when the system has one: every index is written
// atomically, and a disk's flushes would make the fuzzer crawl.
QString temporaryTemplate()
{
    const QString memory = QStringLiteral("/dev/shm");
    return QFileInfo(memory).isDir() && QFileInfo(memory).isWritable()
               ? memory + QStringLiteral("/pellwick-gallery-XXXXXX")
               : QDir::tempPath() + QStringLiteral("/pellwick-gallery-XXXXXX");
}

// The services a store needs, on a temporary data folder, made once per process.
struct Host {
    Host()
    {
        services.notificationCenter = &center;
        services.plugins = &plugins;
        configuration = std::make_unique<GXConfigurationManager>(services, dir.path() + QStringLiteral("/data"),
                                                                 dir.path() + QStringLiteral("/seeds"));
        services.configuration = configuration.get();
        configuration->setValue(gallery(), QString::fromLatin1(GXPhotoLibraryManager::kLocationKey),
                                QString::fromLatin1(GXPhotoLibraryManager::kCategory));
        channels = std::make_unique<GXChannelManager>(services, dir.path() + QStringLiteral("/data"));
        services.channels = channels.get();
    }
    QString gallery() const { return dir.path() + QStringLiteral("/Gallery"); }

    QTemporaryDir dir{temporaryTemplate()};
    pw::NotificationCenter center;
    GXPictroveManager plugins{QStringList{}, {}};
    GXHostServices services;
    std::unique_ptr<GXConfigurationManager> configuration;
    std::unique_ptr<GXChannelManager> channels;
};

Host& host()
{
    static Host h;
    return h;
}

QSet<QString> folders(const QString& root)
{
    QSet<QString> out;
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out.insert(it.next());
    return out;
}

// Everything the index files hold, in order, to compare a gallery with itself
// written back; the rules the loader keeps are checked on the way.
QString fingerprint(const GXPhotoLibraryManager& store)
{
    QString out;
    QSet<QString> channelFolders;
    for (const GXPLChannel::Ptr& channel : store.channels()) {
        check(GXPLObject::isUUIDForm(channel->uuid()), "a gallery channel's folder is named by a UUID");
        check(!channelFolders.contains(channel->uuid().toLower()), "no two gallery channels share a folder");
        channelFolders.insert(channel->uuid().toLower());
        out += channel->uuid() + u'|' + channel->title() + u'|' + channel->description() + u'|' +
               (channel->checked() ? u'Y' : u'N') + u'\n';
        QSet<QString> albumFolders;
        QSet<QString> albumIDs;
        for (const GXPLAlbum::Ptr& album : channel->albums()) {
            check(GXPLObject::isUUIDForm(album->uuid()), "a gallery album's folder is named by a UUID");
            check(!albumFolders.contains(album->uuid().toLower()), "no two albums of a channel share a folder");
            check(!albumIDs.contains(album->albumID()), "no two albums of a channel share an albumID");
            albumFolders.insert(album->uuid().toLower());
            albumIDs.insert(album->albumID());
            out += u' ' + album->uuid() + u'|' + album->albumID() + u'|' + album->title() + u'|' +
                   album->description() + u'|' + (album->checked() ? u'Y' : u'N') + u'\n';
            QSet<QString> files;
            for (const GXPLPhoto::Ptr& photo : album->photos()) {
                check(GXPLObject::isUUIDForm(photo->uuid()), "a gallery photo's file is named by a UUID");
                check(!files.contains(photo->uuid().toLower()), "no two photos of an album share a file");
                files.insert(photo->uuid().toLower());
                out += QStringLiteral("  ") + photo->uuid() + u'|' + photo->title() + u'|' + photo->description() + u'|' +
                       photo->pid() + u'\n';
            }
        }
    }
    return out;
}

// Puts the input in place of the level's index, under small files of the
// levels above, in a fresh gallery folder.
void putInPlace(GalleryIndex level, const QByteArray& bytes)
{
    const QString root = host().gallery();
    QDir(root).removeRecursively();
    QDir().mkpath(root);
    const QString channelFolder = root + u'/' + kChannel;
    const QString albumFolder = channelFolder + u'/' + kAlbum;
    if (level == GalleryIndex::Channels) {
        pw::writeFileAtomically(root + QStringLiteral("/channels.xml"), bytes);
        return;
    }
    pw::writeFileAtomically(root + QStringLiteral("/channels.xml"),
                            "<channels><channel id=\"" + kChannel.toUtf8() + "\" title=\"c\"/></channels>");
    QDir().mkpath(channelFolder);
    if (level == GalleryIndex::Albums) {
        pw::writeFileAtomically(channelFolder + QStringLiteral("/albums.xml"), bytes);
        return;
    }
    pw::writeFileAtomically(channelFolder + QStringLiteral("/albums.xml"),
                            "<albums><album id=\"" + kAlbum.toUtf8() + "\" albumID=\"a\"/></albums>");
    QDir().mkpath(albumFolder);
    pw::writeFileAtomically(albumFolder + QStringLiteral("/photos.xml"), bytes);
}

std::shared_ptr<GXPhotoLibraryManager> loadedStore()
{
    const auto store = GXPhotoLibraryManager::create(host().services);
    store->loadChannels();
    return store;
}

QString account(const GXPhotoLibraryManager& store)
{
    size_t albums = 0;
    int photos = 0;
    for (const GXPLChannel::Ptr& channel : store.channels()) {
        albums += channel->albums().size();
        photos += channel->photoCount();
    }
    // An index that cannot be parsed leaves the gallery empty: nothing is refused.
    return QStringLiteral("read %1 channels, %2 albums, %3 photos").arg(store.channels().size()).arg(albums).arg(photos);
}

QString readGallery(GalleryIndex level, const QByteArray& bytes)
{
    putInPlace(level, bytes);
    const QString root = host().gallery();
    const QSet<QString> before = folders(root);
    QString read;
    QString outcome;
    {
        const auto store = loadedStore();
        check(folders(root) == before, "reading the gallery's indexes makes no folder");
        read = fingerprint(*store);
        outcome = account(*store);
        // Written back, the gallery reads the same.
        store->saveChannels();
        for (const GXPLChannel::Ptr& channel : store->channels()) {
            channel->saveAlbums();
            for (const GXPLAlbum::Ptr& album : channel->albums())
                album->savePhotos();
        }
    }
    check(fingerprint(*loadedStore()) == read, "a gallery written back reads the same");
    return outcome;
}

// Objects as the downloads make them, written by the store's own index writer.
GXPLChannel::Ptr seedChannel(const QString& uuid, const QString& title, bool checked, const QString& description)
{
    GXPLChannel::Ptr channel = GXPLChannel::channel();
    channel->setUuid(uuid);
    channel->setTitle(title);
    channel->setChecked(checked);
    channel->setDescription(description);
    return channel;
}

GXPLAlbum::Ptr seedAlbum(const QString& uuid, const QString& albumID, const QString& title)
{
    GXPLAlbum::Ptr album = GXPLAlbum::album();
    album->setUuid(uuid);
    album->setAlbumID(albumID);
    album->setTitle(title);
    return album;
}

GXPLPhoto::Ptr seedPhoto(const QString& uuid, const QString& title, const QString& pid)
{
    GXPLPhoto::Ptr photo = GXPLPhoto::photo();
    photo->setUuid(uuid);
    photo->setTitle(title);
    photo->setPid(pid);
    return photo;
}

} // namespace

QString loadGalleryIndex(GalleryIndex level, const QByteArray& bytes)
{
    putInPlace(level, bytes);
    return account(*loadedStore());
}

QString readGalleryChannels(const QByteArray& bytes)
{
    return readGallery(GalleryIndex::Channels, bytes);
}

QString readGalleryAlbums(const QByteArray& bytes)
{
    return readGallery(GalleryIndex::Albums, bytes);
}

QString readGalleryPhotos(const QByteArray& bytes)
{
    return readGallery(GalleryIndex::Photos, bytes);
}

Seeds galleryChannelSeeds()
{
    return {
        {QStringLiteral("one.xml"),
         GXPLIndexFile::data("channels", std::vector<GXPLChannel::Ptr>{
                                             seedChannel(kChannel, QStringLiteral("Holidays"), true,
                                                         QStringLiteral("sea & \"sun\""))})},
        {QStringLiteral("two.xml"),
         GXPLIndexFile::data("channels", std::vector<GXPLChannel::Ptr>{
                                             seedChannel(QStringLiteral("0D5E2C3B-8A41-4F6E-9B7C-1A2B3C4D5E6F"),
                                                         QStringLiteral("A"), false, QString()),
                                             seedChannel(QStringLiteral("E5F6A7B8-C9D0-4E1F-8A2B-4C5D6E7F8091"),
                                                         QStringLiteral("Été"), true, QStringLiteral("d"))})},
        {QStringLiteral("empty.xml"), GXPLIndexFile::data("channels", std::vector<GXPLChannel::Ptr>{})},
    };
}

Seeds galleryAlbumSeeds()
{
    return {
        {QStringLiteral("albums.xml"),
         GXPLIndexFile::data("albums", std::vector<GXPLAlbum::Ptr>{
                                           seedAlbum(kAlbum, QStringLiteral("src-1"), QStringLiteral("Été")),
                                           seedAlbum(QStringLiteral("B2C3D4E5-F6A7-4B8C-9D0E-1F2A3B4C5D6E"),
                                                     QStringLiteral("src-2"), QStringLiteral("<b>Two</b>"))})},
    };
}

Seeds galleryPhotoSeeds()
{
    return {
        {QStringLiteral("photos.xml"),
         GXPLIndexFile::data("photos", std::vector<GXPLPhoto::Ptr>{
                                           seedPhoto(QStringLiteral("C3D4E5F6-A7B8-4C9D-8E0F-2A3B4C5D6E7F"),
                                                     QStringLiteral("<b>Beach</b>"), QStringLiteral("p1")),
                                           seedPhoto(QStringLiteral("D4E5F6A7-B8C9-4DAE-9F10-3B4C5D6E7F80"),
                                                     QStringLiteral("Dunes"), QStringLiteral("p2")),
                                           seedPhoto(QStringLiteral("E5F6A7B8-C9D0-4E1F-8A2B-4C5D6E7F8091"),
                                                     QString(), QString())})},
    };
}

} // namespace pwfuzz
