#pragma once
// GXPictroveManager: the plug-in host. It loads every source plug-in ("*.gxds")
// of the plug-in folders once, keeps one instance of each for the life of the
// process, keeps the built-in sources in a list of their own, and finds a
// source by its pictroveUUID (plug-ins first, in loading order, then the
// built-in sources). GXHost makes the process's host with the built-in My
// Gallery source; tests make private instances on their own folders with their
// own built-in sources.
//
// Threading: the scan runs in the constructor. Afterwards both lists never
// change, so every other member may be called from any thread without a lock.

#include "pictrove/GXPictrove.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class GXPictroveManager {
public:
    using SourcePtr = std::shared_ptr<GXPictrove>;

    // The process's plug-in host (GXHostServices::process()).
    static GXPictroveManager& defaultManager();

    // The plug-in folders in search order: the user data folder's "PlugIns",
    // each system data folder's "PlugIns", then the application's plug-in folder.
    static QStringList standardPluginFolders();

    // A host that scans the given folders (in order) and keeps the given
    // built-in sources.
    GXPictroveManager(QStringList pluginFolders, std::vector<SourcePtr> builtInSources);
    GXPictroveManager(const GXPictroveManager&) = delete;
    GXPictroveManager& operator=(const GXPictroveManager&) = delete;
    ~GXPictroveManager();

    // The source whose pictroveUUID equals the string; nullptr when none (or
    // when the string is null).
    SourcePtr findPictroveByUUID(const QString& uuid) const;
    // A new list of the loaded plug-ins in loading order (no built-in source).
    std::vector<SourcePtr> plugins() const;
    std::vector<SourcePtr> builtInSources() const { return m_builtInSources; }

    // The candidate bundles of the folders, in loading order (a deep walk of
    // each folder, entries sorted by name, extension exactly "gxds").
    static QStringList candidateBundles(const QStringList& pluginFolders);

private:
    void scanPlugIns(const QStringList& pluginFolders);
    SourcePtr loadPlugIn(const QString& bundlePath);

    std::vector<SourcePtr> m_plugIns;
    std::vector<SourcePtr> m_builtInSources;
};
