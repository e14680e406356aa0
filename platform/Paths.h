#pragma once
// Where things live on this desktop. Every function reads the environment on
// each call (tests point XDG_* at temporary folders).

#include <QString>
#include <QStringList>

namespace pw::paths {

// "$XDG_DATA_HOME/Pellwick" (default "~/.local/share/Pellwick"): config.plist,
// channels.data, playlist.data, devices.plist.
QString dataFolder();
// Each of $XDG_DATA_DIRS (default "/usr/local/share:/usr/share") + "/Pellwick".
QStringList systemDataFolders();
// The user's Documents folder (XDG user dirs; default "~/Documents").
QString documentsFolder();
// The user's home folder, and "~/..." expanded against it.
QString homeFolder();
QString expandTilde(const QString& path);

// The application's own folders, found relative to the running executable:
// "<prefix>/share/pellwick" and "<prefix>/lib/pellwick/PlugIns" where the
// executable is "<prefix>/bin/<name>". PW_RESOURCE_DIR / PW_PLUGIN_DIR in the
// environment override them (tests do).
QString applicationResourceFolder();
QString applicationPluginFolder();

} // namespace pw::paths
