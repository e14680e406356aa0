#pragma once
// The binary interface of a source plug-in. A plug-in is a folder "<name>.gxds"
// holding "manifest.plist" (an XML property list naming the shared object under
// "Executable"), the shared object, and "Resources/" with its string table
// ("Localizable.plist"). The shared object exports one C entry point that returns
// the interface version it was built against and the factory of its principal
// class. A plug-in "conforms to GXPictrove" when its version equals the host's.
//
// Keep this small and stable: it is what third parties build plug-ins against.

#include "pictrove/GXPictrove.h"

#define GX_PICTROVE_INTERFACE_VERSION 1
#define GX_PICTROVE_ENTRY_SYMBOL "gx_pictrove_plugin_entry"

extern "C" {
struct GXPluginEntry {
    int interfaceVersion;
    // Makes the plug-in's one instance; bundlePath is the ".gxds" folder, from
    // which the plug-in reads its own string table. May return nullptr.
    GXPictrove* (*create)(const char* bundlePath);
};
typedef const GXPluginEntry* (*GXPluginEntryFunction)(void);
}

// Put once in a plug-in's source file: GX_EXPORT_PICTROVE_PLUGIN(PTDisk)
// The class needs a constructor taking the bundle path as a QString.
#define GX_EXPORT_PICTROVE_PLUGIN(PrincipalClass)                                               \
    extern "C" __attribute__((visibility("default"))) const GXPluginEntry* gx_pictrove_plugin_entry() \
    {                                                                                           \
        static const GXPluginEntry entry{GX_PICTROVE_INTERFACE_VERSION, [](const char* path) -> GXPictrove* { \
            try {                                                                               \
                return new PrincipalClass(QString::fromUtf8(path));                             \
            } catch (...) {                                                                     \
                return nullptr;                                                                 \
            }                                                                                   \
        }};                                                                                     \
        return &entry;                                                                          \
    }
