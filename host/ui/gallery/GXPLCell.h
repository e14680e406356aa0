#pragma once
// GXPLCell: the row cell of the gallery tables, drawn over the whole row: the
// thumbnail, the title and a second text, the playing indicator, the play,
// go-to and download buttons of the selected row, and while the row's channel
// downloads, the progress bar with its text and the pause/resume and stop
// buttons. A click fires the button in which the press began and ended. It
// lays itself out by the table's columns ("indicator", "thumbnail", "title",
// "misc" and the second text's column). GXPLChannelItemCell and
// GXPLAlbumItemCell say what a row shows; the gallery controller owns them
// and sets the buttons' targets.
//
// Threading: main thread only. It reads the playback engine's state and the
// download tasks' counts without locks; a value that changes while a row is
// drawn shows at the next redraw.

#include "ui/gallery/GXPLRowValue.h"
#include "ui/lists/GXSpanableCell.h"

#include <QColor>
#include <QGradientStops>
#include <QPointer>
#include <QRectF>

#include <array>
#include <memory>
#include <optional>
#include <functional>

class GXPhotoLibraryManager;
class GXPlaybackManager;
class GXPLQueueItem;
class QAbstractItemView;
class QPainter;

class GXPLCell : public GXSpanableCell {
    Q_OBJECT
public:
    // What the cells read: the store's download tasks and sources, and what plays.
    struct Context {
        GXPhotoLibraryManager* library = nullptr;
        GXPlaybackManager* playback = nullptr;
    };
    enum Button { PlayButton, GotoButton, DownloadButton, PauseButton, StopButton };
    static constexpr int kThumbnailSide = 66;
    static constexpr int kIndicatorSide = 14;

    // The paints of the progress bar and its text.
    static const QColor kProgressColor;     // C1
    static const QColor kProgressFillColor; // C2
    static QGradientStops progressBarBGGradient();
    static QGradientStops progressBarFGGradient();
    static QColor progressStringColor() { return kProgressColor; }

    explicit GXPLCell(Context context, QObject* parent = nullptr);

    void setPlayButtonTarget(std::function<void()> action) { m_targets[PlayButton] = std::move(action); }
    void setGotoButtonTarget(std::function<void()> action) { m_targets[GotoButton] = std::move(action); }
    void setDownloadButtonTarget(std::function<void()> action) { m_targets[DownloadButton] = std::move(action); }
    void setPauseButtonTarget(std::function<void()> action) { m_targets[PauseButton] = std::move(action); }
    void setStopButtonTarget(std::function<void()> action) { m_targets[StopButton] = std::move(action); }

    // The row value of the press under way; other values are ignored.
    void setObjectValue(const QVariant& value);
    const GXPLRowValue& info() const { return m_info; }

    // Layout in the table's (viewport) coordinates, from the cell frame F.
    struct Column {
        qreal x = 0;
        qreal width = 0;
    };
    // The column's left edge and width; for an identifier the table lacks, the
    // sum of all widths and 0.
    static Column column(const QAbstractItemView* table, const QRectF& frame, const QString& identifier);
    static QRectF thumbnailRect(const QAbstractItemView* table, const QRectF& frame);
    static QRectF indicatorRect(const QAbstractItemView* table, const QRectF& frame);
    static QRectF titleRect(const QAbstractItemView* table, const QRectF& frame);
    static QRectF infoRect(const QAbstractItemView* table, const QRectF& frame);
    static QRectF playButtonRect(const QAbstractItemView* table, const QRectF& frame);
    static QRectF gotoButtonRect(const QAbstractItemView* table, const QRectF& frame);
    static QRectF downloadButtonRect(const QAbstractItemView* table, const QRectF& frame);
    static QRectF pauseButtonRect(const QAbstractItemView* table, const QRectF& frame);
    static QRectF stopButtonRect(const QAbstractItemView* table, const QRectF& frame);
    static QRectF progressBarRect(const QAbstractItemView* table, const QRectF& frame);
    static QRectF progressTextRect(const QAbstractItemView* table, const QRectF& frame);
    static QRectF buttonRect(Button button, const QAbstractItemView* table, const QRectF& frame);

    bool trackMouse(const QPointF& point, const QRectF& cellFrame, QAbstractItemView* view,
                    const QModelIndex& index) override;
    bool doClickButton(const QPointF& point) override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The localized status text of a download task for this kind of row; a
    // null string when the state shows nothing.
    virtual QString prefixForStatus(int status) const;

protected:
    // What a row shows of its object; called with the row's value.
    struct Row {
        QString title;
        std::optional<QString> secondText;     // nothing: not drawn
        bool truncateTitle = true;
        std::shared_ptr<const QImage> thumbnail;
        bool isCurrent = false;                // what the engine plays
        std::shared_ptr<GXPLQueueItem> task;   // the download drawn; nullptr: none
        int received = 0;
        int total = 0;
    };
    virtual std::optional<Row> rowFor(const GXPLRowValue& value) const = 0;
    // The second text's box.
    virtual QRectF secondTextRect(const QAbstractItemView* table, const QRectF& frame) const = 0;

    const Context m_context;

private:
    void drawButton(QPainter& painter, const QRectF& box, const QString& image, const QString& pressedImage) const;
    void drawRow(QPainter& painter, const QRectF& frame, const GXPLRowValue& value, bool highlighted,
                 bool focused) const;

    std::array<std::function<void()>, 5> m_targets;
    GXPLRowValue m_info;
    QPointer<QAbstractItemView> m_view;
};
