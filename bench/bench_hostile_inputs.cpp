// Every reader of outside bytes on worst-case inputs of the shapes that hurt it
// (or a reader like it): shared references that expand, long entity runs, one
// dictionary of many keys, one element of many attributes, repeated references
// in keyed archives. Each case runs on a 1-MB and an 8-MB input and reports its
// time per MB and its peak memory above what the process held before, as a
// multiple of the input. A reader is linear when its time per MB at 8 MB is
// within 1.5x of that at 1 MB and its peak is a small multiple of the input; the
// table at the end says so per case. A case whose 1-MB run already takes
// seconds is not run at 8 MB (it would take minutes): the table says that too.
//
// The host's readers (the channel files, the gallery index files, channel-list
// import) join by adding their cases to hostileCases() below: a maker of an input
// of about a given size and a reader that says "read ..." or "refused". The
// gallery's index files are loaded by a real store from a temporary folder, and
// the channel files by a real channel manager, as the fuzz harnesses load them
// (tests/fuzz/GalleryReaders.h, tests/fuzz/ChannelReaders.h).

#include "gxrss/GXRSSChannel.h"
#include "gxrss/GXRSSFeed.h"
#include "platform/KeyedArchive.h"
#include "platform/Value.h"
#include "platform/XmlDocument.h"

#ifdef PW_BENCH_GALLERY_INDEX
#include "GalleryReaders.h"
#include "gxaddon/GXLog.h"
#endif
#ifdef PW_BENCH_CHANNEL_FILES
#include "ChannelReaders.h"
#include "gxaddon/GXLog.h"
#endif

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <functional>
#include <map>
#include <vector>

namespace {

constexpr qsizetype kMB = 1024 * 1024;

struct HostileCase {
    const char* reader;
    const char* shape;
    // An input of about `bytes` bytes.
    std::function<QByteArray(qsizetype bytes)> make;
    // "read ..." or "refused".
    std::function<QString(const QByteArray&)> read;
};

// ---- binary property lists by hand ---------------------------------------------

// Objects as raw bytes, references and offsets four bytes wide.
class BinaryListMaker {
public:
    uint32_t add(const QByteArray& object)
    {
        m_objects.push_back(object);
        return uint32_t(m_objects.size() - 1);
    }
    void replace(uint32_t index, const QByteArray& object) { m_objects[index] = object; }
    static QByteArray length(uchar kind, uint64_t n)
    {
        QByteArray out;
        if (n < 15) {
            out += char(kind << 4 | n);
            return out;
        }
        out += char(kind << 4 | 0x0F);
        out += char(0x12);
        appendBigEndian(out, n, 4);
        return out;
    }
    static QByteArray container(uchar kind, const std::vector<uint32_t>& refs, uint64_t entries)
    {
        QByteArray out = length(kind, entries);
        for (uint32_t r : refs)
            appendBigEndian(out, r, 4);
        return out;
    }
    QByteArray finish(uint32_t top) const
    {
        QByteArray out = "bplist00";
        std::vector<uint64_t> offsets;
        for (const QByteArray& o : m_objects) {
            offsets.push_back(uint64_t(out.size()));
            out += o;
        }
        const uint64_t table = uint64_t(out.size());
        for (uint64_t o : offsets)
            appendBigEndian(out, o, 4);
        out += QByteArray(6, '\0');
        out += char(4);
        out += char(4);
        appendBigEndian(out, m_objects.size(), 8);
        appendBigEndian(out, top, 8);
        appendBigEndian(out, table, 8);
        return out;
    }
    static void appendBigEndian(QByteArray& out, uint64_t v, int size)
    {
        for (int i = size - 1; i >= 0; --i)
            out += char((v >> (8 * i)) & 0xff);
    }

private:
    std::vector<QByteArray> m_objects;
};

QString readPropertyList(const QByteArray& bytes)
{
    const auto value = pw::parsePropertyList(bytes);
    if (!value)
        return QStringLiteral("refused");
    const size_t n = value->dictionary() ? value->dictionary()->size() : value->array() ? value->array()->size() : 1;
    return QStringLiteral("read, %1 entries").arg(n);
}

// 40 levels of doubled references over one string, and a data object that
// brings the file to size: 2^40 copies of the string once expanded.
QByteArray binarySharedReferences(qsizetype bytes)
{
    constexpr uint32_t kLevels = 40;
    const uint32_t padding = kLevels + 2; // after the levels and the text
    BinaryListMaker list;
    list.add(BinaryListMaker::container(0xA, {1, padding}, 2));
    for (uint32_t level = 1; level <= kLevels; ++level)
        list.add(BinaryListMaker::container(0xA, {level + 1, level + 1}, 2)); // level 40 names the text twice
    list.add(BinaryListMaker::length(0x5, 64) + QByteArray(64, 's'));
    list.add(BinaryListMaker::length(0x4, uint64_t(bytes)) + QByteArray(bytes, 'p'));
    return list.finish(0);
}

// One dictionary of as many distinct keys as fit, each with the same small integer.
QByteArray binaryManyKeys(qsizetype bytes)
{
    const uint32_t n = uint32_t(bytes / 28);
    std::vector<uint32_t> refs;
    refs.reserve(2 * size_t(n));
    for (uint32_t i = 0; i < n; ++i)
        refs.push_back(i + 1);
    for (uint32_t i = 0; i < n; ++i)
        refs.push_back(n + 1);
    BinaryListMaker list;
    list.add(BinaryListMaker::container(0xD, refs, n));
    for (uint32_t i = 0; i < n; ++i) {
        const QByteArray key = "key" + QByteArray::number(i);
        list.add(BinaryListMaker::length(0x5, uint64_t(key.size())) + key);
    }
    list.add(QByteArray("\x10\x01", 2));
    return list.finish(0);
}

// An array of distinct small objects: the most objects a byte can carry.
QByteArray binaryManySmallObjects(qsizetype bytes)
{
    const uint32_t n = uint32_t(bytes / 12);
    std::vector<uint32_t> refs;
    refs.reserve(n);
    for (uint32_t i = 0; i < n; ++i)
        refs.push_back(i + 1);
    BinaryListMaker list;
    list.add(BinaryListMaker::container(0xA, refs, n));
    for (uint32_t i = 0; i < n; ++i) {
        QByteArray object("\x12", 1);
        BinaryListMaker::appendBigEndian(object, i, 4);
        list.add(object);
    }
    return list.finish(0);
}

// ---- XML -------------------------------------------------------------------------

QByteArray xmlPlist(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>\n";
}

QByteArray repeated(const QByteArray& unit, qsizetype bytes)
{
    QByteArray out;
    out.reserve(bytes + unit.size());
    while (out.size() < bytes)
        out += unit;
    return out;
}

QByteArray xmlEntityRun(qsizetype bytes) { return xmlPlist("<string>" + repeated("&amp;", bytes) + "</string>"); }

QByteArray xmlManyKeys(qsizetype bytes)
{
    QByteArray body = "<dict>\n";
    body.reserve(bytes + 64);
    for (int i = 0; body.size() < bytes; ++i)
        body += "<key>key" + QByteArray::number(i) + "</key><integer>1</integer>\n";
    return xmlPlist(body + "</dict>");
}

QString readXml(const QByteArray& bytes, pw::XmlDocument::Mode mode)
{
    const auto document = pw::XmlDocument::parse(bytes, mode);
    if (!document)
        return QStringLiteral("refused");
    return QStringLiteral("read, %1 children").arg(document->rootElement()->children().size());
}

QByteArray xmlManyAttributes(qsizetype bytes)
{
    QByteArray out = "<?xml version=\"1.0\"?>\n<r";
    out.reserve(bytes + 64);
    for (int i = 0; out.size() < bytes; ++i)
        out += " a" + QByteArray::number(i) + "=\"1\"";
    return out + "/>\n";
}

QByteArray xmlTextEntityRun(qsizetype bytes) { return "<?xml version=\"1.0\"?>\n<r>" + repeated("&amp;", bytes) + "</r>\n"; }

QByteArray xmlManyElements(qsizetype bytes)
{
    return "<?xml version=\"1.0\"?>\n<r>" + repeated("<e a=\"1\">text</e>\n", bytes) + "</r>\n";
}

QByteArray feedManyItems(qsizetype bytes)
{
    const QByteArray item = "<item><title>Photo &amp; more</title><link>http://photos.example/p?a=1&amp;b=2</link>"
                            "<description>&lt;p&gt;&lt;img src=\"http://photos.example/t.jpg\"/&gt;&lt;/p&gt;</description>"
                            "<media:content url=\"http://photos.example/f.jpg\" medium=\"image\"/></item>\n";
    return "<?xml version=\"1.0\"?>\n<rss version=\"2.0\" xmlns:media=\"http://search.yahoo.com/mrss/\"><channel>"
           "<title>Photos</title>"
        + repeated(item, bytes) + "</channel></rss>\n";
}

QByteArray feedManyAttributes(qsizetype bytes)
{
    QByteArray item = "<item><title>One</title><media:content url=\"http://photos.example/f.jpg\"";
    item.reserve(bytes + 128);
    for (int i = 0; item.size() < bytes; ++i)
        item += " x" + QByteArray::number(i) + "=\"1\"";
    return "<?xml version=\"1.0\"?>\n<rss version=\"2.0\" xmlns:media=\"http://search.yahoo.com/mrss/\"><channel>"
           "<title>Photos</title>"
        + item + "/></item></channel></rss>\n";
}

QString readFeed(const QByteArray& bytes)
{
    const auto feed = GXRSSFeed::parseXML(bytes);
    if (!feed)
        return QStringLiteral("refused");
    qsizetype items = 0;
    for (const auto& channel : feed->entries())
        items += channel ? channel->entries().size() : 0;
    return QStringLiteral("read, %1 items").arg(items);
}

// ---- keyed archives ----------------------------------------------------------

struct Note : pw::KeyedArchivable {
    using Ptr = std::shared_ptr<Note>;
    static constexpr const char* kArchiveClassName = "PWBenchNote";
    QString title;
    std::vector<Ptr> children;
    QString archiveClassName() const override { return kArchiveClassName; }
    void encodeWithCoder(pw::KeyedArchiver& coder) const override
    {
        coder.encodeString("title", title);
        coder.encodeArray("children", children);
    }
    static Ptr initWithCoder(pw::KeyedUnarchiver& coder)
    {
        auto n = std::make_shared<Note>();
        n->title = coder.decodeString("title").value_or(QString());
        n->children = coder.decodeArray<Note>("children").value_or(std::vector<Ptr>());
        return n;
    }
};

// A keyed archive made by hand (libplist's writer takes seconds for archives of
// this size): its root NSArray names `records` PWBenchNote records by index.
// repeated: every element names the same record.
QByteArray keyedArchive(uint32_t elements, bool repeated)
{
    BinaryListMaker list;
    auto string = [&](const QByteArray& text) { return list.add(BinaryListMaker::length(0x5, uint64_t(text.size())) + text); };
    auto uid = [&](uint32_t index) {
        QByteArray object("\x83", 1);
        BinaryListMaker::appendBigEndian(object, index, 4);
        return list.add(object);
    };
    auto dict = [&](const std::vector<uint32_t>& keys, const std::vector<uint32_t>& values) {
        std::vector<uint32_t> refs = keys;
        refs.insert(refs.end(), values.begin(), values.end());
        return list.add(BinaryListMaker::container(0xD, refs, keys.size()));
    };
    auto array = [&](const std::vector<uint32_t>& refs) { return list.add(BinaryListMaker::container(0xA, refs, refs.size())); };

    const uint32_t top = list.add({}); // index 0: replaced at the end
    const uint32_t kClass = string("$class"), kTitle = string("title"), kClassname = string("$classname"),
                   kClasses = string("$classes"), kObjects = string("NS.objects"), nsObject = string("NSObject");
    const uint32_t records = repeated ? 1 : elements;
    // $objects: 0 "$null", 1 the root array, 2 NSArray's class, 3 the notes' class,
    // then the records, then their titles.
    std::vector<uint32_t> objects;
    objects.push_back(string("$null"));
    std::vector<uint32_t> element;
    element.reserve(elements);
    for (uint32_t i = 0; i < elements; ++i)
        element.push_back(uid(repeated ? 4 : 4 + i));
    objects.push_back(dict({kClass, kObjects}, {uid(2), array(element)}));
    const uint32_t nsArray = string("NSArray");
    objects.push_back(dict({kClassname, kClasses}, {nsArray, array({nsArray, nsObject})}));
    const uint32_t note = string("PWBenchNote");
    objects.push_back(dict({kClassname, kClasses}, {note, array({note, nsObject})}));
    const uint32_t noteClass = uid(3);
    for (uint32_t i = 0; i < records; ++i)
        objects.push_back(dict({kClass, kTitle}, {noteClass, uid(4 + records + i)}));
    for (uint32_t i = 0; i < records; ++i)
        objects.push_back(string("record " + QByteArray::number(i)));
    const uint32_t objectsArray = array(objects);
    const uint32_t topRecord = dict({string("root")}, {uid(1)});
    QByteArray whole = BinaryListMaker::container(
        0xD, {string("$archiver"), string("$version"), string("$top"), string("$objects"), string("NSKeyedArchiver"),
              list.add(QByteArray("\x12\x00\x01\x86\xa0", 5)), topRecord, objectsArray},
        4);
    list.replace(top, whole);
    return list.finish(top);
}

// The root array names one record again and again (a playlist holding one
// channel many times).
QByteArray archiveRepeatedReferences(qsizetype bytes) { return keyedArchive(uint32_t(bytes / 4), true); }

QByteArray archiveManyRecords(qsizetype bytes) { return keyedArchive(uint32_t(bytes / 60), false); }

QString readArchive(const QByteArray& bytes)
{
    const auto notes = pw::KeyedUnarchiver::unarchiveArray<Note>(bytes);
    if (!notes)
        return QStringLiteral("refused");
    return QStringLiteral("read, %1 records").arg(notes->size());
}

// ---- the gallery's index files ------------------------------------------------

#ifdef PW_BENCH_GALLERY_INDEX
// The n-th of a run of distinct UUIDs.
QByteArray galleryID(int n)
{
    return QByteArray("6A1B2C3D-0000-4000-8000-") + QByteArray::number(n, 16).rightJustified(12, '0').toUpper();
}

// A real store loads the input in place of the index of that level, under small
// files of the levels above, from a temporary folder; the index's write is
// part of the time.
QString readGallery(pwfuzz::GalleryIndex level, const QByteArray& bytes)
{
    GXLog::setSink([](const QString&) {});
    const QString outcome = pwfuzz::loadGalleryIndex(level, bytes);
    GXLog::setSink(nullptr);
    return outcome;
}

// An index of entries made by `entry` (given the entry's number) until about `bytes`.
QByteArray galleryIndex(const char* root, const std::function<QByteArray(int)>& entry, qsizetype bytes)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + QByteArray(root) + ">";
    out.reserve(bytes + 256);
    for (int i = 0; out.size() < bytes; ++i)
        out += entry(i);
    return out + "</" + QByteArray(root) + ">";
}

QByteArray galleryManyChannels(qsizetype bytes)
{
    return galleryIndex(
        "channels",
        [](int i) { return "<channel id=\"" + galleryID(i) + "\" title=\"Channel\" checked=\"Y\" description=\"\"/>"; },
        bytes);
}

QByteArray galleryManyAlbums(qsizetype bytes)
{
    return galleryIndex(
        "albums",
        [](int i) {
            return "<album id=\"" + galleryID(i) + "\" albumID=\"" + QByteArray::number(i) +
                   "\" title=\"Album\" checked=\"N\" description=\"\"/>";
        },
        bytes);
}

// Every entry names one album folder (with an albumID of its own).
QByteArray galleryOneAlbumFolder(qsizetype bytes)
{
    return galleryIndex(
        "albums",
        [](int i) {
            return "<album id=\"" + galleryID(0) + "\" albumID=\"" + QByteArray::number(i) +
                   "\" title=\"Album\" checked=\"N\" description=\"\"/>";
        },
        bytes);
}

QByteArray galleryManyPhotos(qsizetype bytes)
{
    return galleryIndex(
        "photos",
        [](int i) {
            return "<photo id=\"" + galleryID(i) + "\" title=\"Photo\" description=\"\" pid=\"" +
                   QByteArray::number(i) + "\"/>";
        },
        bytes);
}

#endif

// ---- the channel files and channel-list import ------------------------------------

#ifdef PW_BENCH_CHANNEL_FILES

// Both channel files as one input: the channel file's length (4 bytes,
// big-endian), the channel file, then the playlist file.
QByteArray channelFiles(const QByteArray& channels, const QByteArray& playlists)
{
    QByteArray out;
    BinaryListMaker::appendBigEndian(out, uint64_t(channels.size()), 4);
    return out + channels + playlists;
}

// A real channel manager loads the two files from a temporary data folder
// (what repeats is logged once a file, not timed here).
QString readChannelFiles(const QByteArray& input)
{
    qsizetype length = 0;
    for (int i = 0; i < 4 && i < input.size(); ++i)
        length = length << 8 | uchar(input[i]);
    if (input.size() < 4 || length > input.size() - 4)
        return QStringLiteral("refused");
    GXLog::setSink([](const QString&) {});
    const QString outcome = pwfuzz::loadChannelFiles(input.mid(4, length), input.mid(4 + length));
    GXLog::setSink(nullptr);
    return outcome;
}

// The import, with its one save at the end, into an empty data folder.
QString importChannelList(const QByteArray& bytes)
{
    GXLog::setSink([](const QString&) {});
    const QString outcome = pwfuzz::importChannelListFile(bytes);
    GXLog::setSink(nullptr);
    return outcome;
}

// Playlist 0 naming one channel again and again (the archive shares the
// reference: about a byte each).
QByteArray channelFileRepeatedReferences(qsizetype bytes)
{
    const GXChannel::Ptr one = pwfuzz::numberedChannels(1).front();
    return channelFiles(GXChannelManager::archiveChannels(GXChannelManager::Channels(size_t(bytes), one)), {});
}

QByteArray channelFileManyChannels(qsizetype bytes)
{
    return channelFiles(GXChannelManager::archiveChannels(pwfuzz::numberedChannels(size_t(bytes / 200))), {});
}

// The playlist file naming one group record again and again.
QByteArray playlistFileRepeatedGroup(qsizetype bytes)
{
    const auto channels = pwfuzz::numberedChannels(3);
    const GXChannelManager::Playlists groups(size_t(bytes), pwfuzz::groupOf(QStringLiteral("Trips"), channels));
    return channelFiles(GXChannelManager::archiveChannels(channels), GXChannelManager::archivePlaylists(groups));
}

// One group of every channel (a copy of playlist 0 per look-up made it quadratic).
QByteArray playlistFileOneLargeGroup(qsizetype bytes)
{
    const auto channels = pwfuzz::numberedChannels(size_t(bytes / 250));
    return channelFiles(GXChannelManager::archiveChannels(channels),
                        GXChannelManager::archivePlaylists({pwfuzz::groupOf(QStringLiteral("All"), channels)}));
}

// A channel-list file of many channels and as many groups, every group of the
// same title and four channels (each one rewrote both files, and made its
// title unique against all the others).
QByteArray channelListManyChannelsAndGroups(qsizetype bytes)
{
    const auto channels = pwfuzz::numberedChannels(size_t(bytes / 450));
    pw::Array records;
    pw::Array groups;
    for (size_t i = 0; i < channels.size(); ++i) {
        records.push_back(channels[i]->exportDictionary());
        pw::Array members;
        for (size_t k = 0; k < 4; ++k)
            members.push_back(channels[(i + k) % channels.size()]->uuid());
        groups.push_back(pw::Dictionary{{"title", "Trips"}, {"channels", std::move(members)}});
    }
    return pw::toXMLPropertyList(pw::Dictionary{{"type", 0}, {"channels", records}, {"groups", groups}});
}

#endif

const std::vector<HostileCase>& hostileCases()
{
    using Mode = pw::XmlDocument::Mode;
    static const std::vector<HostileCase> all = {
        {"binary property list", "shared references", binarySharedReferences, readPropertyList},
        {"binary property list", "many keys", binaryManyKeys, readPropertyList},
        {"binary property list", "many small objects", binaryManySmallObjects, readPropertyList},
        {"XML property list", "entity run", xmlEntityRun, readPropertyList},
        {"XML property list", "many keys", xmlManyKeys, readPropertyList},
        {"keyed archive", "repeated references", archiveRepeatedReferences, readArchive},
        {"keyed archive", "many records", archiveManyRecords, readArchive},
        {"XML strict", "many attributes", xmlManyAttributes, [](const QByteArray& b) { return readXml(b, Mode::Strict); }},
        {"XML strict", "entity run", xmlTextEntityRun, [](const QByteArray& b) { return readXml(b, Mode::Strict); }},
        {"XML strict", "many elements", xmlManyElements, [](const QByteArray& b) { return readXml(b, Mode::Strict); }},
        {"XML tidy", "many attributes", xmlManyAttributes, [](const QByteArray& b) { return readXml(b, Mode::Tidy); }},
        {"XML tidy", "entity run", xmlTextEntityRun, [](const QByteArray& b) { return readXml(b, Mode::Tidy); }},
        {"XML tidy", "many elements", xmlManyElements, [](const QByteArray& b) { return readXml(b, Mode::Tidy); }},
        {"feed", "many items", feedManyItems, readFeed},
        {"feed", "many attributes", feedManyAttributes, readFeed},
#ifdef PW_BENCH_GALLERY_INDEX
        {"gallery index", "many channels", galleryManyChannels,
         [](const QByteArray& b) { return readGallery(pwfuzz::GalleryIndex::Channels, b); }},
        {"gallery index", "many albums", galleryManyAlbums,
         [](const QByteArray& b) { return readGallery(pwfuzz::GalleryIndex::Albums, b); }},
        {"gallery index", "one album folder, named again", galleryOneAlbumFolder,
         [](const QByteArray& b) { return readGallery(pwfuzz::GalleryIndex::Albums, b); }},
        {"gallery index", "many photos", galleryManyPhotos,
         [](const QByteArray& b) { return readGallery(pwfuzz::GalleryIndex::Photos, b); }},
#endif
#ifdef PW_BENCH_CHANNEL_FILES
        {"channel files", "repeated channel references", channelFileRepeatedReferences, readChannelFiles},
        {"channel files", "many channels", channelFileManyChannels, readChannelFiles},
        {"channel files", "repeated group references", playlistFileRepeatedGroup, readChannelFiles},
        {"channel files", "one group of every channel", playlistFileOneLargeGroup, readChannelFiles},
        {"channel-list import", "many channels and groups", channelListManyChannelsAndGroups, importChannelList},
#endif
        // The host's readers add their cases here.
    };
    return all;
}

// ---- measuring ---------------------------------------------------------------------

// Hands freed memory back to the system and starts the process's peak resident
// memory afresh (Linux: "5" > clear_refs), so that the next peak is the case's own.
void resetPeak()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Result {
    double msPerMB = 0;
    double peakMB = 0;
    double inputMB = 0;
    QString outcome;
    bool ran = false;
};

std::map<std::pair<std::string, qsizetype>, Result> g_results;

constexpr double kSlowRunMs = 2000; // a 1-MB run this slow is not tried at 8 MB

// An input within a few percent of `bytes`: a maker's sense of size is rough (a
// writer shares what repeats), and every shape grows in proportion to what it is asked.
QByteArray sized(const HostileCase& c, qsizetype bytes)
{
    QByteArray input = c.make(bytes);
    for (int round = 0; round < 3 && !input.isEmpty(); ++round) {
        const double off = double(input.size()) / double(bytes);
        if (off > 0.97 && off < 1.03)
            break;
        input = c.make(qsizetype(double(bytes) / off));
    }
    return input;
}

void runCase(benchmark::State& state, const HostileCase& c, qsizetype megabytes)
{
    const std::string key = std::string(c.reader) + " / " + c.shape;
    if (megabytes > 1) {
        const Result& small = g_results[{key, 1}];
        if (!small.ran || small.msPerMB > kSlowRunMs) {
            state.SkipWithError("the 1-MB run took seconds; not tried at 8 MB");
            return;
        }
    }
    const QByteArray input = sized(c, megabytes * kMB);
    Result result;
    result.inputMB = double(input.size()) / kMB;
    for (auto _ : state) {
        resetPeak();
        const double before = pw::bench::residentMegabytes();
        std::vector<double> times;
        // The best of five: on a shared machine a run is only ever slowed by
        // others, and a 1-MB run lasts a few milliseconds.
        for (int run = 0; run < 5; ++run) {
            const auto start = std::chrono::steady_clock::now();
            result.outcome = c.read(input);
            times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            if (times.back() > kSlowRunMs)
                break; // one run says enough
        }
        result.peakMB = std::max(0.0, pw::bench::peakResidentMegabytes() - before);
        const double ms = *std::min_element(times.begin(), times.end());
        result.msPerMB = ms / result.inputMB;
        state.SetIterationTime(ms / 1000.0);
    }
    result.ran = true;
    g_results[{key, megabytes}] = result;
    state.counters["input_MB"] = result.inputMB;
    state.counters["ms_per_MB"] = result.msPerMB;
    state.counters["peak_MB"] = result.peakMB;
    state.counters["x_input"] = result.peakMB / result.inputMB;
    state.SetLabel(result.outcome.left(40).toStdString());
}

void printTable()
{
    std::printf("\n%-42s %10s %10s %7s %12s %12s  %s\n", "reader / shape", "ms/MB 1MB", "ms/MB 8MB", "x", "peak 1MB",
                "peak 8MB", "outcome at 8 MB");
    for (const HostileCase& c : hostileCases()) {
        const std::string key = std::string(c.reader) + " / " + c.shape;
        const Result& one = g_results[{key, 1}];
        const Result& eight = g_results[{key, 8}];
        if (!one.ran)
            continue; // left out by --benchmark_filter
        if (!eight.ran) {
            std::printf("%-42s %10.2f %10s %7s %9.1f MB %12s  not tried at 8 MB: %.0f ms for 1 MB\n", key.c_str(),
                        one.msPerMB, "-", "-", one.peakMB, "-", one.msPerMB * one.inputMB);
            continue;
        }
        const double ratio = eight.msPerMB / std::max(one.msPerMB, 1e-6);
        std::printf("%-42s %10.2f %10.2f %6.2f%s %6.1f MB %4.1fx %6.1f MB %4.1fx  %s\n", key.c_str(), one.msPerMB,
                    eight.msPerMB, ratio, ratio <= 1.5 ? " " : "!", one.peakMB, one.peakMB / one.inputMB, eight.peakMB,
                    eight.peakMB / eight.inputMB, qPrintable(eight.outcome.left(40)));
    }
    std::printf("x: time per MB at 8 MB over that at 1 MB (goal <= 1.5; '!' marks a miss); peak: above what the "
                "process held before, and as a multiple of the input\n");
}

} // namespace

int main(int argc, char** argv)
{
    // Freed memory stays in the process between the runs of a case (none of it
    // mapped on its own, which a free would give back), so the best run shows
    // the reader and not the first touch of its pages, which only the larger
    // inputs would pay: the smaller ones fit in what earlier cases left.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_MAX, 0);
    for (const HostileCase& c : hostileCases()) {
        for (qsizetype megabytes : {1, 8}) {
            const std::string name = std::string(c.reader) + "/" + c.shape + "/" + std::to_string(megabytes) + "MB";
            benchmark::RegisterBenchmark(name.c_str(), [&c, megabytes](benchmark::State& s) { runCase(s, c, megabytes); })
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printTable();
    return 0;
}
