#pragma once
// GXConfigurationManager: the application's one settings store, a table of
// categories of keys kept in "config.plist" in the data folder and rewritten
// after every change. Made first by GXHost, which hands it the host's services;
// on the first run it prepares the data folder and seeds it with the default
// channel and playlist files. Tests make private instances on a temporary data
// folder.
//
// Threading: every member may be called from any thread. One lock guards the
// table and the writing of the file, so writes happen in the order of the sets;
// "ConfigurationModified" is posted after the lock is released, on the setting
// thread.

#include "platform/Value.h"
#include "services/GXHostServices.h"

#include <QString>

#include <map>
#include <mutex>

class GXConfigurationManager {
public:
    static constexpr const char* kConfigurationModified = "ConfigurationModified";
    static constexpr const char* kFileName = "config.plist";

    // The process's store (GXHostServices::process()).
    static GXConfigurationManager& defaultManager();

    // A store on the given data folder, seeded from the given resource folder
    // ("channels.data" and "playlist.data") when the data folder does not exist
    // yet; the file is loaded and the "Generic" defaults filled in without a
    // notice. Notices go to the services' notification centre.
    GXConfigurationManager(const GXHostServices& services, QString dataFolder, QString seedFolder);
    GXConfigurationManager(const GXConfigurationManager&) = delete;
    GXConfigurationManager& operator=(const GXConfigurationManager&) = delete;

    // The stored value; Null when the category or the key is absent.
    pw::Value getValueForKey(const QString& key, const QString& category) const;
    // Stores the value and rewrites the file; posts nothing. A Null value is
    // not stored. Returns false when the file could not be written (logged; the
    // table in memory keeps the value).
    bool setValue(const pw::Value& value, const QString& key, const QString& category);
    // As above, then posts "ConfigurationModified" with `sender` as object and
    // {"category": category} as user info.
    bool setValue(const pw::Value& value, const QString& key, const QString& category, const void* sender);

    // Typed accessors. Reading converts a number of another type the way the
    // platform does (a string "2" reads as 2); an absent key reads as 0 / false.
    void setSmartZoomInMode(int mode, const void* sender);
    int smartZoomInMode() const;
    void enableDateTimeDisplay(const void* sender);
    void disableDateTimeDisplay(const void* sender);
    bool isDateTimeDisplayEnabled() const;
    void setDateFormat(int format, const void* sender);
    int dateFormat() const;
    void setTimeFormat(int format, const void* sender);
    int timeFormat() const;

    QString dataFolder() const { return m_dataFolder; }
    // Data folder + "config.plist"; creates the data folder when missing.
    QString pathForConfigurationFile() const;
    // Replaces the table with the file's contents. A missing file leaves the
    // table as it is; an unreadable one is moved aside and logged, and the
    // table starts empty. Returns false when the file was unreadable.
    bool loadConfiguration();
    // Writes the table atomically; a failure is logged and returns false.
    bool saveConfiguration();

    // Numeric conversions used by the typed accessors (exposed for the
    // playback settings, which read their own keys the same way).
    static int intValue(const pw::Value& value);
    static double doubleValue(const pw::Value& value);
    static bool boolValue(const pw::Value& value);

private:
    void prepareDataFolder(const QString& seedFolder);
    void fillGenericDefaults();
    bool saveLocked();

    const GXHostServices& m_services;
    QString m_dataFolder;
    mutable std::mutex m_lock;
    std::map<QString, pw::Dictionary> m_configuration;
};
