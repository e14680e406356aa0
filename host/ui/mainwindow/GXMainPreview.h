#pragma once
// GXMainPreview: the collapsible preview pane at the foot of the main window's
// left column: a header with the arrow button that toggles it and, while it is
// open, the preview slide view. Closed it is just its 38-point header. It draws
// a black ground with a three-line grey frame.
//
// Threading: main thread only.

#include "ui/common/GXImageButton.h"
#include "ui/slideview/GXContentView.h"

#include <QPointer>
#include <QWidget>

class GXMainPreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClosedHeight = 38;
    // The slide view sits inside the frame lines.
    static constexpr int kFrameInset = 3;

    explicit GXMainPreview(QWidget* parent = nullptr);

    // Outlets, connected after the interface file is loaded.
    void setContentView(GXContentView* view) { m_contentView = view; }
    GXContentView* contentView() const { return m_contentView; }
    void setDropButton(GXImageButton* button) { m_dropButton = button; }
    GXImageButton* dropButton() const { return m_dropButton; }
    void setHeader(QWidget* header) { m_header = header; }

    // Once the outlets are set: the pane starts closed.
    void awakeFromNib();

    bool opened() const { return m_opened; }
    void setOpened(bool opened);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutChildren();

    bool m_opened = false;
    QPointer<GXContentView> m_contentView;
    QPointer<GXImageButton> m_dropButton;
    QPointer<QWidget> m_header;
};
