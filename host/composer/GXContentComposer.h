#pragma once
// GXContentComposer: turns one slide item into the finished picture a display
// shows, an image of exactly the requested size in layout mode 0 to 3 (or the
// slide its source draws itself). Every display makes its own composer per slide
// and keeps it as long as it shows or animates that slide.
//
// Threading: one composer may compose on several threads at once; composing takes
// no lock (each call draws into images of its own and reads `mode` once), and
// setMode()/setDirection() store under the composer's own lock. A failed
// composition gives a null image, never a half-drawn one.

#include "playback/GXTerminalContent.h"
#include "pictrove/GXPictrove.h"
#include "services/GXHostServices.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class GXConfigurationManager;

// What a composer reads besides its slide: displays take the host's store and
// plug-in host (of()); tests give their own.
struct GXComposerServices {
    using SourceLookup = std::function<std::shared_ptr<GXPictrove>(const QString& pictroveUUID)>;
    GXConfigurationManager* configuration = nullptr; // must be set: nothing is composed without it
    SourceLookup findPictroveByUUID;                  // no source is asked when empty
    std::optional<QTimeZone> timeZone;                // the computer's local time when unset

    static GXComposerServices of(const GXHostServices& host);
};

class GXContentComposer {
public:
    using Ptr = std::shared_ptr<GXContentComposer>;

    using Services = GXComposerServices;

    static Ptr composerWithContent(GXTerminalContent::Ptr content, Services services);
    GXContentComposer(GXTerminalContent::Ptr content, Services services);
    GXContentComposer(const GXContentComposer&) = delete;
    GXContentComposer& operator=(const GXContentComposer&) = delete;

    const GXTerminalContent::Ptr& content() const { return m_content; }

    // The layout mode, 0 when made; any value outside 0-3 composes nothing.
    int mode() const;
    void setMode(int mode);
    // An orientation flag a frame keeps (1 when it reports itself rotated); no
    // composition reads it.
    int direction() const;
    void setDirection(int direction);

    // The finished slide of exactly `resolution`: the source's own slide when the
    // item asks for a custom layout and the source draws one, else the mode's
    // landscape (wider than high) or portrait layout. Null for a mode outside
    // 0-3, an empty size, or a composition that failed (logged).
    QImage composedContentForResolution(QSize resolution) const;
    // The picture alone, turned, smart-zoomed and centred on a black canvas.
    QImage renderImageByResolution(QSize resolution) const;
    // `image` itself when it has that size, else scaled down to fit (never
    // enlarged) and centred on a transparent image of that size. Null for null.
    static QImage fitImage(const QImage& image, QSize resolution);
    // The slide's date by "DateFormat" and "timeFormat"; null without a date or
    // for a date format outside 0-2.
    QString composeDateString() const;

    // The eight layouts: each draws on the reference canvas of `resolution` and
    // returns it fitted to `resolution`; null on failure.
    QImage vMode0(QSize resolution) const;
    QImage vMode1(QSize resolution) const;
    QImage vMode2(QSize resolution) const;
    QImage vMode3(QSize resolution) const;
    QImage hMode0(QSize resolution) const;
    QImage hMode1(QSize resolution) const;
    QImage hMode2(QSize resolution) const;
    QImage hMode3(QSize resolution) const;

private:
    class Drawing;

    bool hasConfiguration() const;
    GXConfigurationManager& configuration() const { return *m_services.configuration; }
    std::shared_ptr<GXPictrove> findPictroveByUUID(const QString& uuid) const;
    QImage customLayout(QSize resolution) const;
    QImage layout(int mode, bool landscape, QSize resolution) const;
    void drawLayout(Drawing& drawing, int mode, bool landscape) const;
    // The picture on black at `canvas` size, or null when it cannot be made.
    QImage pictureCanvas(QSize canvas) const;
    // What the layouts print.
    QString sourceName() const;
    QString descriptionText() const;
    QString albumText() const;
    // The date when "DateTimeDisplay" is on and the slide has one.
    QString displayedDate() const;

    const GXTerminalContent::Ptr m_content;
    const Services m_services;
    mutable std::mutex m_lock; // mode and direction
    int m_mode = 0;
    int m_direction = 0;
};
