#pragma once
// GXImages: the application's pictures, looked up by the names the windows and
// cells use ("tavro_logo", "button_pause", "sync_1_w.png"). They live in the
// program's resource file, made at build time by the image maker; a name
// without an extension is looked up as a PNG.
//
// Threading: any thread. Looked-up images are kept, under one lock.

#include <QIcon>
#include <QImage>
#include <QString>

namespace GXImages {

// The named picture; a null image when there is none (logged once per name).
QImage imageNamed(const QString& name);
// The same as an icon, for buttons and image views (main thread).
QIcon iconNamed(const QString& name);
// Whether the resource file holds the name.
bool hasImageNamed(const QString& name);

} // namespace GXImages
