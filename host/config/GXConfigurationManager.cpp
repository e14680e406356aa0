/*
 * Holds the settings as a table of categories, each a dictionary of keys, and keeps a property
 * list file in step with it. Reads copy from the table under m_lock; each accepted setValue()
 * changes the table and writes the whole file again. Loading and storing both try an entry on the
 * XML encoder first, because a single entry it refuses would block every later save. The named
 * getters and setters go through getValueForKey() and setValue(), and the getters convert whatever
 * type was stored.
 */
#include "config/GXConfigurationManager.h"

#include "config/GXSettingsKeys.h"
#include "gxaddon/GXLog.h"
#include "pictrove/GXUUID.h"
#include "platform/AtomicFile.h"
#include "platform/NotificationCenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <climits>
#include <cmath>

namespace {

const QString kGeneric = QString::fromLatin1(GXSettingsKeys::kGeneric);
const QString kApplicationUUID = QString::fromLatin1(GXSettingsKeys::kApplicationUUID);
const QString kSmartZoomIn = QString::fromLatin1(GXSettingsKeys::kSmartZoomIn);
const QString kDateTimeDisplay = QString::fromLatin1(GXSettingsKeys::kDateTimeDisplay);
const QString kPlaybackManager = QString::fromLatin1(GXSettingsKeys::kPlaybackManager);
const QString kDateFormat = QString::fromLatin1(GXSettingsKeys::kDateFormat);
const QString kTimeFormat = QString::fromLatin1(GXSettingsKeys::kTimeFormat);

// The leading number of a string ("  12abc" → "12"), as the platform reads
// numbers out of text; `allowFraction` also takes a decimal part and exponent.
QString leadingNumber(const QString& text, bool allowFraction)
{
    // One index walks over blanks, sign and digits, and the text it passed is returned without the
    // blanks. "-12.5e3x" gives "-12.5e3" with fractions and "-12" without. The result may be empty
    // or a lone sign; the callers' conversion then fails and they return 0.
    int i = 0;
    const int n = int(text.size());
    while (i < n && text.at(i).isSpace())
        ++i;
    const int start = i;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-'))
        ++i;
    // isDigit() also accepts the digits of other scripts, hence the extra ASCII test.
    while (i < n && text.at(i).isDigit() && text.at(i).unicode() < 128)
        ++i;
    if (allowFraction) {
        if (i < n && text.at(i) == u'.') {
            ++i;
            while (i < n && text.at(i).isDigit() && text.at(i).unicode() < 128)
                ++i;
        }
        if (i < n && (text.at(i) == u'e' || text.at(i) == u'E')) {
            // The exponent is read ahead with `j`, and `i` moves only once a digit follows, so
            // "3em" gives "3" and not "3e".
            int j = i + 1;
            if (j < n && (text.at(j) == u'+' || text.at(j) == u'-'))
                ++j;
            if (j < n && text.at(j).isDigit()) {
                while (j < n && text.at(j).isDigit() && text.at(j).unicode() < 128)
                    ++j;
                i = j;
            }
        }
    }
    return text.mid(start, i - start);
}

int clampToInt(double value)
{
    // NaN is caught first because it fails both comparisons below. The limits are needed since
    // converting a double outside int's range is undefined; inside it the fraction is dropped, so
    // −3.9 gives −3.
    if (std::isnan(value))
        return 0;
    if (value >= double(INT_MAX))
        return INT_MAX;
    if (value <= double(INT_MIN))
        return INT_MIN;
    return int(value);
}

} // namespace

GXConfigurationManager& GXConfigurationManager::defaultManager()
{
    return gxProcessMember(GXHostServices::process().configuration, "GXConfigurationManager");
}

GXConfigurationManager::GXConfigurationManager(const GXHostServices& services, QString dataFolder, QString seedFolder)
    : m_services(services)
    , m_dataFolder(std::move(dataFolder))
{
    GXLOG("data folder: %@", m_dataFolder);
    // Must run before loading: pathForConfigurationFile() creates a missing folder, and
    // prepareDataFolder() would then take it for an existing one and copy no default files.
    prepareDataFolder(seedFolder);
    loadConfiguration();
    // Runs after loading so that stored values, the application UUID among them, win over new
    // ones.
    fillGenericDefaults();
}

void GXConfigurationManager::prepareDataFolder(const QString& seedFolder)
{
    // An existing folder is left alone, even without the channel files: the
    // user may have removed them on purpose.
    if (QFileInfo::exists(m_dataFolder))
        return;
    if (!QDir().mkpath(m_dataFolder)) {
        GXLOG("cannot create the data folder %@", m_dataFolder);
        return;
    }
    for (const char* name : {"channels.data", "playlist.data"}) {
        const QString source = QDir(seedFolder).filePath(QString::fromLatin1(name));
        const QString target = QDir(m_dataFolder).filePath(QString::fromLatin1(name));
        QFile file(source);
        if (!file.open(QIODevice::ReadOnly)) {
            GXLOG("no default file %@", source);
            continue;
        }
        QString error;
        if (!pw::writeFileAtomically(target, file.readAll(), &error))
            GXLOG("cannot copy %@ to %@: %@", source, target, error);
    }
    GXLOG("default playlist: %@", QDir(seedFolder).filePath(QStringLiteral("playlist.data")));
}

void GXConfigurationManager::fillGenericDefaults()
{
    // A default is stored only where the key is absent, and saved at once. The overload without a
    // sender is used, so nothing is posted while the object is still being built.
    if (getValueForKey(kApplicationUUID, kGeneric).isNull())
        setValue(stringWithNewUUID(), kApplicationUUID, kGeneric);
    if (getValueForKey(kSmartZoomIn, kGeneric).isNull())
        setValue(2, kSmartZoomIn, kGeneric);
    if (getValueForKey(kDateTimeDisplay, kGeneric).isNull())
        setValue(true, kDateTimeDisplay, kGeneric);
}

QString GXConfigurationManager::pathForConfigurationFile() const
{
    // Checked on every call, so that a save can recreate a folder removed meanwhile. If that fails
    // the path is still returned, and the write that follows fails and is logged.
    if (!QFileInfo::exists(m_dataFolder) && !QDir().mkpath(m_dataFolder))
        GXLOG("cannot create the data folder %@", m_dataFolder);
    return QDir(m_dataFolder).filePath(QString::fromLatin1(kFileName));
}

bool GXConfigurationManager::loadConfiguration()
{
    const QString path = pathForConfigurationFile();
    QFile file(path);
    // No file is the normal first start and counts as success; the table is left as it is.
    if (!file.exists())
        return true;

    // Stays empty both when the file cannot be opened and when it cannot be parsed; either way it
    // is treated as damaged below.
    std::optional<pw::Value> root;
    if (file.open(QIODevice::ReadOnly))
        root = pw::parsePropertyList(file.readAll());
    // Closed before it may be moved: some platforms refuse to rename an open file.
    file.close();

    const pw::Dictionary* categories = root ? root->dictionary() : nullptr;
    if (!categories) {
        // Keep the damaged file: it holds the identity paired frames know.
        const QString aside = pw::moveAside(path);
        GXLOG("unreadable settings file %@ moved aside to %@; starting with fresh settings", path, aside);
        std::lock_guard lock(m_lock);
        m_configuration.clear();
        return false;
    }

    // Filled without the lock and moved in whole at the end, so readers see the old settings or
    // the new ones, never a mixture.
    std::map<QString, pw::Dictionary> table;
    bool skipped = false;
    for (const auto& [category, keys] : *categories) {
        // A binary file may hold what this XML file cannot (a control
        // character): taken, it would make every later save fail.
        auto storable = [&name = category](const pw::Dictionary& entries) {
            // Encodes a small dictionary of just this category and these entries; empty bytes mean
            // the encoder refused it. Without entries it tests the category name alone.
            return !pw::toXMLPropertyList(pw::Value(pw::Dictionary{{name, pw::Value(entries)}})).isEmpty();
        };
        const pw::Dictionary* dictionary = keys.dictionary();
        if (dictionary && !storable({})) {
            GXLOG("settings category %@ cannot be stored in the settings file; ignored", category);
            skipped = true;
        } else if (dictionary) {
            pw::Dictionary& kept = table[category];
            for (const auto& [key, value] : *dictionary) {
                if (!storable({{key, value}})) {
                    GXLOG("setting %@ in %@ cannot be stored in the settings file; ignored", key, category);
                    skipped = true;
                    continue;
                }
                kept.emplace(key, value);
            }
        } else {
            GXLOG("settings category %@ is not a dictionary; ignored", category);
            skipped = true;
        }
    }
    // Held to the end, so that no other save of this object can write the file between moving it
    // aside and saveLocked().
    std::lock_guard lock(m_lock);
    m_configuration = std::move(table);
    if (skipped) {
        // The next save would drop what was skipped: keep the file as it was,
        // and write the usable part in its place at once.
        const QString aside = pw::moveAside(path);
        // Without a copy aside the file is not rewritten now, so it stays complete until the next
        // save.
        if (aside.isEmpty()) {
            GXLOG("cannot keep the settings file %@ aside", path);
        } else {
            GXLOG("settings file %@ kept as %@", path, aside);
            saveLocked();
        }
    }
    return true;
}

bool GXConfigurationManager::saveConfiguration()
{
    std::lock_guard lock(m_lock);
    return saveLocked();
}

// The caller must hold m_lock: the table is read here, and two saves at once could leave the older
// table on disk.
bool GXConfigurationManager::saveLocked()
{
    pw::Dictionary root;
    for (const auto& [category, keys] : m_configuration)
        root[category] = pw::Value(keys);
    const QString path = pathForConfigurationFile();
    const QByteArray bytes = pw::toXMLPropertyList(pw::Value(std::move(root)));
    if (bytes.isEmpty()) {
        // Writing nothing would lose the file, and with it the identity paired frames know.
        GXLOG("cannot encode the settings; the settings file %@ is left as it was", path);
        return false;
    }
    QString error;
    if (!pw::writeFileAtomically(path, bytes, &error)) {
        GXLOG("cannot write the settings file %@: %@", path, error);
        return false;
    }
    return true;
}

pw::Value GXConfigurationManager::getValueForKey(const QString& key, const QString& category) const
{
    std::lock_guard lock(m_lock);
    // find() keeps a lookup from adding entries. A missing category and a missing key both give a
    // null value, which the converters below turn into 0 or false.
    auto c = m_configuration.find(category);
    if (c == m_configuration.end())
        return {};
    auto k = c->second.find(key);
    if (k == c->second.end())
        return {};
    return k->second;
}

bool GXConfigurationManager::setValue(const pw::Value& value, const QString& key, const QString& category)
{
    if (value.isNull()) {
        GXLOG("no value given for %@ in %@; nothing stored", key, category);
        return false;
    }
    // A value the file cannot hold (a date far from 2001, a string with a NUL)
    // would make every later save fail: it is not taken.
    if (pw::toXMLPropertyList(pw::Value(pw::Dictionary{{category, pw::Dictionary{{key, value}}}})).isEmpty()) {
        GXLOG("%@ in %@ cannot be stored in the settings file; nothing stored", key, category);
        return false;
    }
    std::lock_guard lock(m_lock);
    // The value stays in the table even if the write fails: false then means it is not on disk,
    // and the next successful save includes it.
    m_configuration[category][key] = value;
    return saveLocked();
}

bool GXConfigurationManager::setValue(const pw::Value& value, const QString& key, const QString& category,
                                      const void* sender)
{
    // Tested here as well, so that a null value posts no notification.
    if (value.isNull()) {
        GXLOG("no value given for %@ in %@; nothing stored", key, category);
        return false;
    }
    const bool saved = setValue(value, key, category);
    // Posted after setValue() has released m_lock, so an observer can read settings in its
    // handler. It learns only the category and must fetch the values itself. The post does not
    // depend on `saved`.
    if (m_services.notificationCenter)
        m_services.notificationCenter->post(QString::fromLatin1(kConfigurationModified), sender,
                                            pw::Dictionary{{QStringLiteral("category"), category}});
    return saved;
}

int GXConfigurationManager::intValue(const pw::Value& value)
{
    switch (value.type()) {
    case pw::Value::Type::Integer: {
        const int64_t i = *value.toInteger();
        // Clamped because a plain cast would keep only the low 32 bits: 5000000000 gives
        // 2147483647, not 705032704.
        return i > INT_MAX ? INT_MAX : i < INT_MIN ? INT_MIN : int(i);
    }
    case pw::Value::Type::Real:
        return clampToInt(*value.toReal());
    case pw::Value::Type::Bool:
        return *value.toBool() ? 1 : 0;
    case pw::Value::Type::String: {
        bool ok = false;
        // Only the whole part is read, so "12.7" gives 12. Text without a number, or with one too
        // big for 64 bits, gives 0.
        const qlonglong i = leadingNumber(*value.string(), false).toLongLong(&ok);
        if (!ok)
            return 0;
        return i > INT_MAX ? INT_MAX : i < INT_MIN ? INT_MIN : int(i);
    }
    default:
        return 0;
    }
}

double GXConfigurationManager::doubleValue(const pw::Value& value)
{
    switch (value.type()) {
    case pw::Value::Type::Integer:
    case pw::Value::Type::Real:
        return *value.toReal();
    case pw::Value::Type::Bool:
        return *value.toBool() ? 1.0 : 0.0;
    case pw::Value::Type::String: {
        bool ok = false;
        // The C locale makes the point the decimal sign whatever the user's language.
        const double d = QLocale::c().toDouble(leadingNumber(*value.string(), true), &ok);
        return ok ? d : 0.0;
    }
    default:
        return 0.0;
    }
}

bool GXConfigurationManager::boolValue(const pw::Value& value)
{
    switch (value.type()) {
    case pw::Value::Type::Bool:
        return *value.toBool();
    case pw::Value::Type::Integer:
        return *value.toInteger() != 0;
    case pw::Value::Type::Real:
        return *value.toReal() != 0.0;
    case pw::Value::Type::String: {
        // "YES", "true", "1".."9": after blanks, a sign and leading zeros.
        const QString& text = *value.string();
        int i = 0;
        const int n = int(text.size());
        while (i < n && text.at(i).isSpace())
            ++i;
        if (i < n && (text.at(i) == u'+' || text.at(i) == u'-'))
            ++i;
        // Zeros are passed over so that "007" is true by its 7, while "0" and "000" run out of
        // text and are false.
        while (i < n && text.at(i) == u'0')
            ++i;
        if (i >= n)
            return false;
        const QChar c = text.at(i);
        return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
    }
    default:
        return false;
    }
}

void GXConfigurationManager::setSmartZoomInMode(int mode, const void* sender)
{
    // The overload with a sender is used so that observers hear of the change; the mode is stored
    // without a range check.
    setValue(mode, kSmartZoomIn, kGeneric, sender);
}

int GXConfigurationManager::smartZoomInMode() const
{
    return intValue(getValueForKey(kSmartZoomIn, kGeneric));
}

void GXConfigurationManager::enableDateTimeDisplay(const void* sender)
{
    setValue(true, kDateTimeDisplay, kGeneric, sender);
}

void GXConfigurationManager::disableDateTimeDisplay(const void* sender)
{
    setValue(false, kDateTimeDisplay, kGeneric, sender);
}

bool GXConfigurationManager::isDateTimeDisplayEnabled() const
{
    // True on fresh settings because fillGenericDefaults() stores it; with no stored value it
    // would be false.
    return boolValue(getValueForKey(kDateTimeDisplay, kGeneric));
}

void GXConfigurationManager::setDateFormat(int format, const void* sender)
{
    setValue(format, kDateFormat, kPlaybackManager, sender);
}

int GXConfigurationManager::dateFormat() const
{
    // fillGenericDefaults() stores nothing for this key, so it reads 0 until set, which
    // GXSlideLayout::datePattern() takes as day first.
    return intValue(getValueForKey(kDateFormat, kPlaybackManager));
}

void GXConfigurationManager::setTimeFormat(int format, const void* sender)
{
    setValue(format, kTimeFormat, kPlaybackManager, sender);
}

int GXConfigurationManager::timeFormat() const
{
    // Also 0 until set, which datePattern() takes as the 12-hour clock.
    return intValue(getValueForKey(kTimeFormat, kPlaybackManager));
}
