#pragma once
// GXAttributedString: a text with drawing attributes over ranges of it (font,
// colour, paragraph style, shadow), the stand-in for the platform's attributed
// string. Measures itself and draws into a rectangle of a QPainter, the first line
// at the rectangle's top, wrapped or truncated by its paragraph style, clipped to
// the rectangle. Factories and vertical alignment are in GXAttributedStringExtend.
//
// Threading: a value; copies are independent. Measuring and drawing follow the
// rules of the QPainter and fonts used (a QImage may be drawn on any thread).

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

class QPainter;
class QPaintDevice;

enum class GXLineBreakMode {
    WordWrap,     // wrap at word boundaries (words longer than a line break anywhere)
    CharWrap,     // wrap at any character
    Clip,         // one line per paragraph, cut at the edge
    TruncateTail, // one line per paragraph, ending in "…" when too long
};

struct GXParagraphStyle {
    Qt::Alignment alignment = Qt::AlignLeft;
    GXLineBreakMode lineBreakMode = GXLineBreakMode::WordWrap;
    bool operator==(const GXParagraphStyle&) const = default;
};

// A shadow under the glyphs. The offset is in the painter's coordinates (y grows
// downwards), so a shadow below the text has a positive y.
struct GXShadow {
    QPointF offset;
    qreal blurRadius = 0;
    QColor color = QColor(0, 0, 0, 85);
    bool operator==(const GXShadow&) const = default;
};

// The attributes of one range; an unset field takes the default (the application
// font, black, left-aligned word wrapping, no shadow).
struct GXTextAttributes {
    std::optional<QFont> font;
    std::optional<QColor> foregroundColor;
    std::optional<GXParagraphStyle> paragraphStyle;
    std::optional<GXShadow> shadow;
    bool operator==(const GXTextAttributes&) const = default;

    // The fields set in `other` replace those here.
    void merge(const GXTextAttributes& other);
};

class GXAttributedString {
public:
    struct Run {
        qsizetype start = 0;
        qsizetype length = 0;
        GXTextAttributes attributes;
        bool operator==(const Run&) const = default;
    };

    GXAttributedString() = default;
    explicit GXAttributedString(QString text, GXTextAttributes attributes = {});

    const QString& string() const { return m_text; }
    qsizetype length() const { return m_text.size(); }
    bool isEmpty() const { return m_text.isEmpty(); }

    // Attributes at one index (the defaults outside the text).
    GXTextAttributes attributesAt(qsizetype index) const;
    // Runs of equal attributes, in order, covering the whole text.
    const std::vector<Run>& runs() const { return m_runs; }

    // Replace, or merge into, the attributes of a range (clamped to the text).
    void setAttributes(const GXTextAttributes& attributes, qsizetype start, qsizetype length);
    void addAttributes(const GXTextAttributes& attributes, qsizetype start, qsizetype length);

    void append(const GXAttributedString& other);

    // The text's own size: every paragraph on one line, unwrapped. Measured for
    // `device` (its resolution), or for the screen without one.
    QSizeF size(const QPaintDevice* device = nullptr) const;

    // Draws into the rectangle, first line at its top.
    void draw(QPainter& painter, const QRectF& rect) const;

    bool operator==(const GXAttributedString&) const = default;

private:
    void normalize();

    QString m_text;
    std::vector<Run> m_runs;
};
