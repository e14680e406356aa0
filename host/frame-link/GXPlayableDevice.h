#pragma once
// GXPlayableDevice: a frame that shows pictures the host sends it. The user
// interface asks for it (dynamic_cast) before it offers what needs it.
//
// Threading: as the implementing frame says.

#include <QImage>
#include <QString>

class GXPlayableDevice {
public:
    virtual ~GXPlayableDevice() = default;
    // Encodes the picture and sends it under `imageID`; true when the frame
    // took it. `effect` is not used.
    virtual bool postImage(const QImage& image, const QString& imageID, int effect) = 0;
};
