/*
 * Each read function parses one kind of input and returns "refused" or a short account of what it
 * got; most also write the result again and abort through check() when that fails. The seed
 * functions supply small inputs for the same readers. readers() ties a name to both functions and
 * reader() finds an entry by that name. The readers keep nothing between calls except the log
 * sink, which readPattern() replaces for one match and quietLog() then sets to a silent one.
 */
#include "FuzzReaders.h"

#include "ChannelReaders.h"
#include "GalleryReaders.h"

#include "PTSettingsArchive.h"
#include "doubles/ArchivableNote.h"
#include "gxaddon/GXLog.h"
#include "gxaddon/GXRegexp.h"
#include "gxrss/GXRSSChannel.h"
#include "gxrss/GXRSSFeed.h"
#include "platform/KeyedArchive.h"
#include "platform/Value.h"
#include "platform/XmlDocument.h"

#include <QDateTime>
#include <QTimeZone>

#include <cstdio>
#include <cstdlib>

namespace pwfuzz {

namespace {

using Seeds = std::vector<std::pair<QString, QByteArray>>;

// Fixed to UTC, so the seeds hold the same instants whatever the machine's time zone.
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// One value of every kind a property list holds.
pw::Value everyKind()
{
    // The cast comes before the shift because 1 << 62 would overflow a plain int. 0.125 is exact
    // in binary, so its text form loses nothing. The data needs its explicit length of 4, since it
    // starts with a zero byte and would otherwise end there.
    return pw::Value(pw::Dictionary{
        {"bool", true},
        {"int", -42},
        {"big", int64_t(1) << 62},
        {"real", 0.125},
        {"string", QString::fromUtf8("Ünïcødé & <markup> 🎞")},
        {"empty", ""},
        {"data", QByteArray("\x00\x01\xfe\xff", 4)},
        {"date", utc(2009, 3, 14, 15, 9, 26)},
        {"uid", pw::Uid{7}},
        {"array", pw::Array{1, "two", 3.0, pw::Array{}, pw::Dictionary{}}},
        {"nested", pw::Dictionary{{"inner", pw::Dictionary{{"deep", pw::Array{false}}}}}},
    });
}

// ---- property lists ---------------------------------------------------------

// The value with every date cut to its whole second, as an XML list keeps it.
pw::Value wholeSeconds(const pw::Value& value)
{
    if (const QDateTime* date = value.date()) {
        const qint64 ms = date->toMSecsSinceEpoch();
        // Rounds down, also before 1970, where % gives a negative remainder: 1500 ms becomes 1000,
        // and -1500 ms has remainder -500, which the sum turns into 500, giving -2000. Plain
        // division would have rounded towards zero, to -1000.
        return pw::Value(QDateTime::fromMSecsSinceEpoch(ms - ((ms % 1000) + 1000) % 1000, Qt::UTC));
    }
    // Dates can sit at any depth, so containers are rebuilt element by element; any other kind is
    // returned unchanged.
    if (const pw::Array* array = value.array()) {
        pw::Array out;
        for (const pw::Value& element : *array)
            out.push_back(wholeSeconds(element));
        return pw::Value(std::move(out));
    }
    if (const pw::Dictionary* dictionary = value.dictionary()) {
        pw::Dictionary out;
        for (const auto& [key, element] : *dictionary)
            out.emplace(key, wholeSeconds(element));
        return pw::Value(std::move(out));
    }
    return value;
}

// What a reader accepts the writers can write, and the binary writer keeps it whole.
void checkWritesBack(const pw::Value& value, bool fromBinary)
{
    const QByteArray binary = pw::toBinaryPropertyList(value);
    check(!binary.isEmpty(), "a property list that was read can be written as a binary list");
    const auto again = pw::parsePropertyList(binary);
    // The test of again comes first: a failed parse must break the rule, not be dereferenced.
    check(again && *again == value, "a property list written back reads as the same value");
    // An XML list cannot carry every string a binary one can (most control
    // characters): the XML writer refuses such a value, else it reads back whole
    // but for its dates, which XML keeps to the second.
    const QByteArray xml = pw::toXMLPropertyList(value);
    // Only a list that came as XML is bound to be writable as XML. One that came as binary may
    // hold strings XML cannot carry, so an empty result is accepted for it and the comparison
    // below is skipped.
    check(!xml.isEmpty() || fromBinary, "an XML property list that was read can be written as an XML list");
    if (xml.isEmpty())
        return;
    const auto fromXml = pw::parsePropertyList(xml);
    check(fromXml && *fromXml == wholeSeconds(value), "a property list written back as XML reads as the same value");
}

QString readPropertyList(const QByteArray& bytes)
{
    const auto value = pw::parsePropertyList(bytes);
    if (!value)
        return QStringLiteral("refused");
    // "bplist00" is the header of a binary list. Input without it counts as XML, so a refusal by
    // the XML writer then aborts.
    checkWritesBack(*value, bytes.startsWith("bplist00"));
    return QStringLiteral("read ") + value->debugString();
}

Seeds propertyListSeeds()
{
    Seeds seeds;
    // "shared" repeats equal strings and dictionaries, which a binary list can store once and
    // refer to several times.
    const std::pair<const char*, pw::Value> values[] = {
        {"every-kind", everyKind()},
        {"array-root", pw::Value(pw::Array{"a", 1, pw::Array{pw::Array{}}})},
        {"string-root", pw::Value("root")},
        {"shared", pw::Value(pw::Array{"same", "same", pw::Dictionary{{"k", "same"}}, pw::Dictionary{{"k", "same"}}})},
        {"settings", pw::Value(pw::Dictionary{{"Generic", pw::Dictionary{{"ApplicationUUID", "5B1C0E8A-3D44-4F0B-9E67-2A1D3C4B5E6F"},
                                                                      {"SmartZoomIn", 2}, {"DateTimeDisplay", true}}}})},
    };
    // Each value is written in both formats under one base name, so the five values give ten
    // seeds.
    for (const auto& [name, value] : values) {
        seeds.emplace_back(QString::fromLatin1(name) + QStringLiteral(".xml.plist"), pw::toXMLPropertyList(value));
        seeds.emplace_back(QString::fromLatin1(name) + QStringLiteral(".bplist"), pw::toBinaryPropertyList(value));
    }
    return seeds;
}

// ---- keyed archives ---------------------------------------------------------

using Record = pw::test::ArchivableNote;

QString readKeyedArchive(const QByteArray& bytes)
{
    // The three forms are tried in a fixed order and the first that succeeds names the result: a
    // plain value, then an array of records, then a single record. Input that more than one form
    // accepts is reported as the earliest.
    if (auto value = pw::KeyedUnarchiver::unarchiveValue(bytes))
        return QStringLiteral("read value ") + value->debugString();
    if (auto records = pw::KeyedUnarchiver::unarchiveArray<Record>(bytes)) {
        // What was read can be archived again.
        check(!pw::KeyedArchiver::archivedDataWithArray(*records).isEmpty(), "a keyed archive that was read can be written");
        return QStringLiteral("read %1 records").arg(records->size());
    }
    if (auto record = pw::KeyedUnarchiver::unarchiveObject<Record>(bytes)) {
        check(!pw::KeyedArchiver::archivedData(*record).isEmpty(), "a keyed archive that was read can be written");
        return QStringLiteral("read a record");
    }
    return QStringLiteral("refused");
}

Seeds keyedArchiveSeeds()
{
    auto leaf = std::make_shared<Record>();
    leaf->title = QStringLiteral("leaf");
    auto full = std::make_shared<Record>();
    full->title = QStringLiteral("Holiday");
    full->blob = QByteArray("\x00\x01\x02", 3);
    full->url = QUrl(QStringLiteral("http://example.com/feed?x=1&y=%20z"));
    full->when = utc(2009, 3, 14, 15, 9, 26);
    full->counter = -12;
    full->checked = true;
    full->ratio = 0.75;
    full->tags = {QStringLiteral("a"), QStringLiteral("b")};
    // A UID means nothing outside its own archive: the archiver writes it as nil.
    pw::Dictionary plain = *everyKind().dictionary();
    plain.erase(QStringLiteral("uid"));
    full->settings = pw::Value(plain);
    full->child = leaf;
    // The same leaf is both the child and the first of the children, and it appears twice more in
    // the records seed, so the archiver meets one object through several references. The other
    // child is a record left at its defaults.
    full->children = {leaf, std::make_shared<Record>()};
    return {
        {QStringLiteral("record.archive"), pw::KeyedArchiver::archivedData(*full)},
        {QStringLiteral("records.archive"), pw::KeyedArchiver::archivedDataWithArray(std::vector<Record::Ptr>{full, leaf, leaf})},
        {QStringLiteral("value.archive"), pw::KeyedArchiver::archivedDataWithValue(pw::Value(plain))},
    };
}

// ---- plug-in settings -------------------------------------------------------

QString readSettings(const QByteArray& bytes)
{
    const auto settings = PTSettingsArchive::unarchive(bytes);
    if (!settings)
        return QStringLiteral("refused");
    // Only that the settings can be archived is checked; the new bytes are not read back or
    // compared.
    check(!PTSettingsArchive::archive(*settings).isEmpty(), "settings that were read can be archived again");
    return QStringLiteral("read ") + pw::Value(*settings).debugString();
}

Seeds settingsSeeds()
{
    return {
        {QStringLiteral("disk.settings"), PTSettingsArchive::archive({{"path", "~/Pictures"}, {"playingMethod", 0}})},
        {QStringLiteral("feed.settings"),
         PTSettingsArchive::archive({{"url", "http://example.org/feed?a=1"}, {"israndom", 1}, {"albums", pw::Array{"1", "2"}}})},
    };
}

// ---- XML documents and feeds ------------------------------------------------

QString readXml(const QByteArray& bytes, pw::XmlDocument::Mode mode)
{
    const auto document = pw::XmlDocument::parse(bytes, mode);
    if (!document)
        return QStringLiteral("refused");
    // What the writer writes, a strict parse reads back as the same tree.
    const QByteArray written = document->toXml();
    // Strict whatever mode the input was read in: tidy parsing may accept loose markup, but the
    // writer's own output has to be well formed.
    const auto again = pw::XmlDocument::parse(written, pw::XmlDocument::Mode::Strict);
    check(again != nullptr, "a document that was read is written so that a strict parse reads it");
    // The trees are compared through their written bytes. The check above must stay first, as it
    // aborts on a null document before this line uses it.
    check(again->toXml() == written, "a document written and read again is the same tree");
    return QStringLiteral("read <") + document->rootElement()->name() + QLatin1Char('>');
}

// Documents built as trees and written by our own writer.
Seeds xmlSeeds()
{
    auto root = std::make_unique<pw::XmlElement>(QStringLiteral("rss"));
    root->setAttribute(QStringLiteral("version"), QStringLiteral("2.0"));
    root->setAttribute(QStringLiteral("xmlns:media"), QStringLiteral("http://search.yahoo.com/mrss/"));
    // A reference into the tree that root owns, so all additions through it must come before root
    // is moved away below.
    pw::XmlElement& channel = root->appendElement(QStringLiteral("channel"));
    // Added as text, so the ampersand and the tags are characters of the title, which the writer
    // must escape, and no b element is created.
    channel.appendElement(QStringLiteral("title")).appendText(QStringLiteral("Photos & more <b>bold</b>"));
    for (int i = 0; i < 3; ++i) {
        pw::XmlElement& item = channel.appendElement(QStringLiteral("item"));
        item.appendElement(QStringLiteral("title")).appendText(QStringLiteral("Photo %1").arg(i));
        item.appendElement(QStringLiteral("link")).appendText(QStringLiteral("http://photos.example/%1?a=1&b=2").arg(i));
        item.appendElement(QStringLiteral("description"))
            .appendText(QStringLiteral("<p><img src=\"http://photos.example/%1.jpg\"/></p>").arg(i));
        pw::XmlElement& media = item.appendElement(QStringLiteral("media:content"));
        media.setAttribute(QStringLiteral("url"), QStringLiteral("http://photos.example/full/%1.jpg").arg(i));
        media.setAttribute(QStringLiteral("medium"), QStringLiteral("image"));
        item.appendElement(QStringLiteral("guid")).appendText(QStringLiteral("photo-%1").arg(i));
    }
    // The document is a temporary that dies with this statement, taking the tree with it; only the
    // bytes are kept, and channel must not be used after this.
    const QByteArray rss = pw::XmlDocument(std::move(root)).toXml();

    auto feed = std::make_unique<pw::XmlElement>(QStringLiteral("feed"));
    feed->setAttribute(QStringLiteral("xmlns"), QStringLiteral("http://www.w3.org/2005/Atom"));
    feed->appendElement(QStringLiteral("title")).appendText(QStringLiteral("Atom photos"));
    pw::XmlElement& entry = feed->appendElement(QStringLiteral("entry"));
    entry.appendElement(QStringLiteral("title")).appendText(QStringLiteral("One"));
    pw::XmlElement& link = entry.appendElement(QStringLiteral("link"));
    link.setAttribute(QStringLiteral("rel"), QStringLiteral("enclosure"));
    link.setAttribute(QStringLiteral("href"), QStringLiteral("http://photos.example/one.jpg"));
    entry.appendElement(QStringLiteral("updated")).appendText(QStringLiteral("2010-09-06T16:45:00Z"));
    const QByteArray atom = pw::XmlDocument(std::move(feed)).toXml();
    return {{QStringLiteral("rss.xml"), rss}, {QStringLiteral("atom.xml"), atom}};
}

QString readFeed(const QByteArray& bytes)
{
    const auto feed = GXRSSFeed::parseXML(bytes);
    if (!feed)
        return QStringLiteral("refused");
    qsizetype items = 0;
    // A null channel adds no items here but is still counted among the channels in the result.
    for (const auto& channel : feed->entries())
        items += channel ? channel->entries().size() : 0;
    // Chaining arg() works because the first number cannot contain a % marker that the second
    // would replace.
    return QStringLiteral("read %1 channels, %2 items").arg(feed->entries().size()).arg(items);
}

// ---- regular-expression patterns --------------------------------------------

QString readPattern(const QByteArray& bytes)
{
    bool refused = false;
    // A refusal is recognised only by its log line, so the sink must be in place before the
    // pattern is built. Once set, refused stays true whatever is logged later. A change to that
    // log text would make refused patterns count as "no match".
    GXLog::setSink([&](const QString& line) { refused = refused || line.contains(QLatin1String("pattern refused")); });
    const auto match = GXRegexp(QString::fromUtf8(bytes)).match(QStringLiteral("<img src=\"a.jpg\"> aaaaaaaaaaaaaaaaaab"));
    // The sink above refers to the local variable refused, so it has to be replaced before this
    // function returns. An earlier sink is not restored.
    quietLog();
    if (refused)
        return QStringLiteral("refused");
    return match ? QStringLiteral("read, matches") : QStringLiteral("read, no match");
}

Seeds patternSeeds()
{
    // On the text in readPattern(), the quoted pattern captures a.jpg, while the bare one captures
    // "a.jpg"> with its quotes and bracket, since it stops only at a space. The last pattern needs
    // the same group twice: abxab matches, abxac does not.
    return {
        {QStringLiteral("img-quoted.pattern"), "<[iI][mM][gG] [^<>]*src=\"([^ ]+)\""},
        {QStringLiteral("img-bare.pattern"), "<[iI][mM][gG] [^<>]*src=([^ ]+)"},
        {QStringLiteral("groups.pattern"), "(a|b)+([[:digit:]]{1,3})?[^<>]*$"},
        {QStringLiteral("back-reference.pattern"), "(a[bc])x\\1"},
    };
}

} // namespace

// Uses abort() and not assert(), so the rules also hold in builds that define NDEBUG.
void check(bool kept, const char* rule)
{
    if (kept)
        return;
    std::fprintf(stderr, "rule broken: %s\n", rule);
    std::abort();
}

void quietLog()
{
    GXLog::setSink([](const QString&) {});
}

const std::vector<Reader>& readers()
{
    // Built on the first call and never changed afterwards, so pointers from reader() stay valid.
    // The names are lookup keys and must be unique. Both XML modes and the feed reader start from
    // the same seeds.
    static const std::vector<Reader> all = {
        {"property-list", readPropertyList, propertyListSeeds},
        {"keyed-archive", readKeyedArchive, keyedArchiveSeeds},
        {"settings-archive", readSettings, settingsSeeds},
        {"xml-strict", [](const QByteArray& b) { return readXml(b, pw::XmlDocument::Mode::Strict); }, xmlSeeds},
        {"xml-tidy", [](const QByteArray& b) { return readXml(b, pw::XmlDocument::Mode::Tidy); }, xmlSeeds},
        {"feed", readFeed, xmlSeeds},
        {"regexp", readPattern, patternSeeds},
        {"gallery-channels", readGalleryChannels, galleryChannelSeeds},
        {"gallery-albums", readGalleryAlbums, galleryAlbumSeeds},
        {"gallery-photos", readGalleryPhotos, galleryPhotoSeeds},
        {"channel-file", readChannelFile, channelFileSeeds},
        {"playlist-file", readPlaylistFile, playlistFileSeeds},
        {"channel-list", readChannelList, channelListSeeds},
    };
    return all;
}

// The name must match exactly, including case; an unknown one gives null, which the caller has to
// test.
const Reader* reader(const QString& name)
{
    // Bound by reference, so the address returned is that of the list's own entry and not of a
    // copy that ends with the loop.
    for (const Reader& r : readers()) {
        if (name == QLatin1String(r.name))
            return &r;
    }
    return nullptr;
}

} // namespace pwfuzz
