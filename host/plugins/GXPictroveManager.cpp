/*
 * Finds plug-in bundles on disk, loads each one's shared object and keeps the source instance it
 * makes. The constructor drives it all: candidateBundles lists the paths, loadPlugIn takes them
 * one by one, and scanPlugIns keeps what loads. A candidate that fails a check is logged and
 * skipped, so one bad bundle does not stop the rest. The order of folders and names carries
 * through to the list that findPictroveByUUID searches.
 */
#include "plugins/GXPictroveManager.h"

#include "gxaddon/GXLog.h"
#include "pictrove/GXPlugin.h"
#include "platform/Bundle.h"
#include "platform/Paths.h"
#include "services/GXHostServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include <algorithm>

namespace {

const QString kExtension = QStringLiteral("gxds");
// Deep enough for any real plug-in folder; stops a pathological tree.
constexpr int kMaxScanDepth = 32;

// Pre-order walk, entries sorted by name (code-unit order, the same on every
// machine). Symbolic links to folders are listed but not entered, so a link
// loop cannot trap the scan.
void walk(const QString& folder, const QString& relative, int depth, QStringList& out)
{
    // The top folder has depth 0, so folders up to 32 levels below it are still listed.
    if (depth > kMaxScanDepth)
        return;
    QDir dir(relative.isEmpty() ? folder : folder + u'/' + relative);
    // QDir's own sorting is turned off because the explicit sort below fixes the order.
    QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort);
    std::sort(entries.begin(), entries.end(),
              [](const QFileInfo& a, const QFileInfo& b) { return a.fileName() < b.fileName(); });
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        const QString entryRelative = relative.isEmpty() ? name : relative + u'/' + name;
        // The suffix is what follows the last dot, so "a.b.gxds" matches, while a bare ".gxds" has
        // an empty base name and is left out. Plain files match too; loadPlugIn sorts those out.
        if (entry.suffix() == kExtension && entry.completeBaseName() != QString())
            out.append(folder + u'/' + entryRelative);
        // A matching bundle is itself entered after being listed, so a bundle nested inside it
        // follows it in the list.
        if (entry.isDir() && !entry.isSymLink())
            walk(folder, entryRelative, depth + 1, out);
    }
}

} // namespace

GXPictroveManager& GXPictroveManager::defaultManager()
{
    return gxProcessMember(GXHostServices::process().plugins, "GXPictroveManager");
}

QStringList GXPictroveManager::standardPluginFolders()
{
    // The order decides precedence: when two folders hold plug-ins with the same UUID, both are
    // loaded, but the lookup returns the one from the earlier folder.
    QStringList folders;
    folders.append(pw::paths::dataFolder() + QStringLiteral("/PlugIns"));
    for (const QString& system : pw::paths::systemDataFolders())
        folders.append(system + QStringLiteral("/PlugIns"));
    folders.append(pw::paths::applicationPluginFolder());
    return folders;
}

GXPictroveManager::GXPictroveManager(QStringList pluginFolders, std::vector<SourcePtr> builtInSources)
    : m_builtInSources(std::move(builtInSources))
{
    scanPlugIns(pluginFolders);
}

GXPictroveManager::~GXPictroveManager() = default;

QStringList GXPictroveManager::candidateBundles(const QStringList& pluginFolders)
{
    QStringList candidates;
    for (const QString& folder : pluginFolders) {
        // A folder that does not exist is passed over without a log entry, as not every standard
        // folder need be there.
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            continue;
        walk(QDir::cleanPath(folder), QString(), 0, candidates);
    }
    return candidates;
}

void GXPictroveManager::scanPlugIns(const QStringList& pluginFolders)
{
    for (const QString& candidate : candidateBundles(pluginFolders)) {
        if (SourcePtr source = loadPlugIn(candidate)) {
            GXLOG("loaded plug-in %@", candidate);
            m_plugIns.push_back(std::move(source));
        }
    }
}

// Runs from the cheap checks to the costly ones: manifest, file, shared object, entry point,
// interface version, and last the instance. Each failure returns null.
GXPictroveManager::SourcePtr GXPictroveManager::loadPlugIn(const QString& bundlePath)
{
    pw::Bundle::Ptr bundle = pw::Bundle::bundleAtPath(bundlePath);
    if (!bundle) {
        GXLOG("skipping %@: not a bundle", bundlePath);
        return nullptr;
    }
    // The manifest comes from outside: the shared object must be a plain file
    // name inside the bundle, never a path that leads elsewhere.
    const std::optional<QString> executable = bundle->infoDictionary().stringForKey(QStringLiteral("Executable"));
    if (!executable || executable->isEmpty() || executable->contains(u'/') || *executable == QStringLiteral(".") ||
        *executable == QStringLiteral("..")) {
        GXLOG("skipping %@: no usable \"Executable\" in its manifest", bundlePath);
        return nullptr;
    }
    const QString objectPath = bundlePath + u'/' + *executable;
    if (!QFileInfo(objectPath).isFile()) {
        GXLOG("skipping %@: %@ is missing", bundlePath, *executable);
        return nullptr;
    }

    // Plug-ins are never unloaded: their instances live for the process.
    void* handle = dlopen(QFile::encodeName(objectPath).constData(), RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW resolves every function when loading, so a missing symbol fails here and not in a
    // later call. RTLD_LOCAL keeps one plug-in's symbols from satisfying another's.
    if (!handle) {
        const char* reason = dlerror();
        GXLOG("skipping %@: %s", bundlePath, reason ? reason : "cannot be loaded");
        return nullptr;
    }
    auto entryFunction = reinterpret_cast<GXPluginEntryFunction>(dlsym(handle, GX_PICTROVE_ENTRY_SYMBOL));
    if (!entryFunction) {
        GXLOG("skipping %@: no entry point", bundlePath);
        return nullptr;
    }
    GXPictrove* raw = nullptr;
    // Both calls run the plug-in's code. An exception let through here would leave the constructor
    // and end the scan for the remaining candidates.
    try {
        const GXPluginEntry* entry = entryFunction();
        if (!entry || !entry->create) {
            GXLOG("skipping %@: empty entry", bundlePath);
            return nullptr;
        }
        // Must come before create: an instance built for another interface version could not be
        // called reliably through GXPictrove.
        if (entry->interfaceVersion != GX_PICTROVE_INTERFACE_VERSION) {
            GXLOG("skipping %@: interface version %d, expected %d", bundlePath, entry->interfaceVersion,
                  GX_PICTROVE_INTERFACE_VERSION);
            return nullptr;
        }
        raw = entry->create(QFile::encodeName(bundlePath).constData());
    } catch (const std::exception& e) {
        GXLOG("skipping %@: %@", bundlePath, e);
        return nullptr;
    } catch (...) {
        GXLOG("skipping %@: its initialiser failed", bundlePath);
        return nullptr;
    }
    if (!raw) {
        GXLOG("skipping %@: no instance made", bundlePath);
        return nullptr;
    }
    // The shared pointer takes ownership of the instance here; callers of the lookup share it.
    return SourcePtr(raw);
}

GXPictroveManager::SourcePtr GXPictroveManager::findPictroveByUUID(const QString& uuid) const
{
    // Qt treats a null and an empty string as equal, so without this test a null would match a
    // source whose UUID is empty.
    if (uuid.isNull())
        return nullptr;
    for (const SourcePtr& source : m_plugIns)
        if (source->pictroveUUID() == uuid)
            return source;
    for (const SourcePtr& source : m_builtInSources)
        if (source->pictroveUUID() == uuid)
            return source;
    return nullptr;
}

std::vector<GXPictroveManager::SourcePtr> GXPictroveManager::plugins() const
{
    return m_plugIns;
}

