#pragma once
// GXChannelListDataCell: the text cell of the channel list's columns: the text
// 5 points in from both sides, centred vertically, truncated at its end, in
// the cell's font; selected rows of the focused list draw it in the highlight
// colour.
//
// Threading: main thread only.

#include "ui/lists/GXCell.h"

#include <QColor>
#include <QFont>

#include <optional>

class GXChannelListDataCell : public GXCell {
    Q_OBJECT
public:
    static constexpr qreal kTextInset = 5;

    explicit GXChannelListDataCell(QObject* parent = nullptr) : GXCell(parent) {}

    // Text colour of selected rows while the list has the focus; none means the
    // palette's highlighted-text colour.
    const std::optional<QColor>& highlightColor() const { return m_highlightColor; }
    void setHighlightColor(const std::optional<QColor>& color) { m_highlightColor = color; }
    const std::optional<QFont>& font() const { return m_font; }
    void setFont(const std::optional<QFont>& font) { m_font = font; }
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor& color) { m_textColor = color; }

    static QRectF titleRectForBounds(const QRectF& bounds);
    // The colour the text of this row is drawn in.
    QColor displayedTextColor(const QStyleOptionViewItem& option) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    std::optional<QColor> m_highlightColor;
    std::optional<QFont> m_font;
    QColor m_textColor = Qt::black;
};
