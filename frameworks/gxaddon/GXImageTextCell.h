#pragma once
// GXImageTextCell: a text cell that draws an optional icon left of vertically
// centred text, the icon 5 points in from the left edge and the text 5 points
// after it. It is a value (copies keep their own icon and colours); item views use
// it through GXImageTextCellDelegate, which fills one copy per row.
//
// Threading: main thread only (it draws with the application's palette and fonts).

#include "gxaddon/GXAttributedString.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

class QPainter;

class GXImageTextCell {
public:
    static constexpr qreal kIconGap = 5.0;

    // Hit-test flags, as cells report them.
    enum HitResult : int { HitNone = 0, HitContentArea = 1, HitEditableTextArea = 2, HitTrackableArea = 4 };

    // Truncates its text at the tail and is selectable.
    GXImageTextCell();

    const QImage& image() const { return m_image; }
    void setImage(const QImage& image) { m_image = image; }

    // Text colour while highlighted; none means the palette's highlighted text.
    const std::optional<QColor>& highlightColor() const { return m_highlightColor; }
    void setHighlightColor(const std::optional<QColor>& color) { m_highlightColor = color; }

    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor& color) { m_textColor = color; }

    const std::optional<QFont>& font() const { return m_font; }
    void setFont(const std::optional<QFont>& font) { m_font = font; }

    GXLineBreakMode lineBreakMode() const { return m_lineBreakMode; }
    void setLineBreakMode(GXLineBreakMode mode) { m_lineBreakMode = mode; }

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted) { m_highlighted = highlighted; }
    bool isSelectable() const { return m_selectable; }
    void setSelectable(bool selectable) { m_selectable = selectable; }
    bool isEditable() const { return m_editable; }
    void setEditable(bool editable) { m_editable = editable; }

    const GXAttributedString& attributedStringValue() const { return m_value; }
    void setAttributedStringValue(const GXAttributedString& value) { m_value = value; }
    QString stringValue() const { return m_value.string(); }
    void setStringValue(const QString& text) { m_value = GXAttributedString(text); }

    // Geometry in the view's coordinates (y grows downwards).
    QRectF imageRectForBounds(const QRectF& frame) const;
    QRectF titleRectForBounds(const QRectF& frame) const;
    // Where editing and selecting run: the frame right of the icon and its gap.
    QRectF editingRectForBounds(const QRectF& frame) const;
    // The text's own size widened by the icon and its gaps.
    QSizeF cellSize() const;
    // The icon's drawing rectangle: its own size, vertically centred in the frame.
    QRectF iconDrawingRect(const QRectF& frame) const;
    // The text as drawn: the value with the cell's font, line break mode and colour.
    GXAttributedString displayedString() const;
    QColor displayedTextColor() const;

    void drawWithFrame(QPainter& painter, const QRectF& frame) const;

    // HitContentArea over the icon (x + 5, y, its size); elsewhere what a text cell
    // answers: the content area inside the frame, with the editable text area over
    // the text when the cell can be edited or selected.
    int hitTest(const QPointF& point, const QRectF& frame) const;

private:
    qreal iconWidth() const { return m_image.isNull() ? 0 : m_image.deviceIndependentSize().width(); }
    qreal iconHeight() const { return m_image.isNull() ? 0 : m_image.deviceIndependentSize().height(); }

    QImage m_image;
    std::optional<QColor> m_highlightColor;
    QColor m_textColor = Qt::black;
    std::optional<QFont> m_font;
    GXLineBreakMode m_lineBreakMode = GXLineBreakMode::TruncateTail;
    bool m_enabled = true;
    bool m_highlighted = false;
    bool m_selectable = true;
    bool m_editable = false;
    GXAttributedString m_value;
};
