#pragma once
// GXTransitionFilter: one of the slide view's transition effects, drawn by our
// own code over QImage. It takes the old slide ("inputImage"), the new one
// ("inputTargetImage"), the eased time 0 to 1 ("inputTime") and the parameters
// of its kind, and draws the frame of that moment: at time 0 exactly the old
// slide, at time 1 exactly the new one. Points and angles are given as the
// transition table states them, with y growing upwards from the canvas's lower
// edge; each effect turns them into image coordinates itself.
//
// Threading: an object is used by one thread at a time (the slide view's
// thread); outputImage() only reads the inputs, so benchmarks may call it
// repeatedly.

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

#include "ui/slideview/GXFramePool.h"

#include <memory>

class GXTransitionFilter {
public:
    struct Inputs {
        QImage image;       // premultiplied ARGB, the canvas size
        QImage targetImage; // the same size as `image`
        double time = 0;
        QRectF extent;
        QPointF center;
        QColor color = QColor(0, 0, 0, 0);
        double angle = 0;
        double width = 0;
        double opacity = 0;
        double radius = 0;
        double scale = 0;
        double compression = 0;
        double maxStriationRadius = 0;
        double striationStrength = 0;
        double striationContrast = 0;
        double fadeThreshold = 0;
        QImage shadingImage;
        QImage backsideImage;
    };

    // "CISwipeTransition", "CIDissolveTransition", "CIModTransition",
    // "CIFlashTransition", "CIRippleTransition", "CICopyMachineTransition" or
    // "CIPageCurlTransition"; nullptr for any other name.
    static std::unique_ptr<GXTransitionFilter> filterWithName(const QString& name);

    virtual ~GXTransitionFilter() = default;
    virtual QString name() const = 0;

    void setInputImage(const QImage& image);
    void setInputTargetImage(const QImage& image);
    // Clamped to 0...1.
    void setInputTime(double time);
    void setInputExtent(const QRectF& extent) { m_inputs.extent = extent; }
    void setInputCenter(const QPointF& center) { m_inputs.center = center; }
    void setInputColor(const QColor& color) { m_inputs.color = color; }
    void setInputAngle(double angle) { m_inputs.angle = angle; }
    void setInputWidth(double width) { m_inputs.width = width; }
    void setInputOpacity(double opacity) { m_inputs.opacity = opacity; }
    void setInputRadius(double radius) { m_inputs.radius = radius; }
    void setInputScale(double scale) { m_inputs.scale = scale; }
    void setInputCompression(double compression) { m_inputs.compression = compression; }
    void setInputMaxStriationRadius(double value) { m_inputs.maxStriationRadius = value; }
    void setInputStriationStrength(double value) { m_inputs.striationStrength = value; }
    void setInputStriationContrast(double value) { m_inputs.striationContrast = value; }
    void setInputFadeThreshold(double value) { m_inputs.fadeThreshold = value; }
    void setInputShadingImage(const QImage& image);
    void setInputBacksideImage(const QImage& image);

    const Inputs& inputs() const { return m_inputs; }

    // The frame at the input time, the size of the input image; a null image
    // without an input image. A missing target counts as the input image.
    QImage outputImage() const;

    // The part of `image` inside `rectangle` (y-up, from the lower edge), as
    // the frame of a canvas of that size: the crop every frame goes through.
    static QImage crop(const QImage& image, const QRectF& rectangle);

protected:
    // Draws every pixel of the frame into `out` (its contents are undefined
    // when called). `source` and `target` have the same size and format as `out`.
    virtual void render(const QImage& source, const QImage& target, double time, QImage& out) const = 0;

private:
    Inputs m_inputs;
    mutable GXFramePool m_frames;
};
