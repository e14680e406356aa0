#pragma once
// GXRippleTransitionFilter ("CIRippleTransition"): a circular wave spreads from
// "inputCenter", bending the picture under it by up to "inputScale" pixels, and
// leaves the new slide inside it. The wave is "inputWidth" wide and lit by the
// middle row of "inputShadingImage" (left: the wave's inner flank, right: its
// outer flank). "inputExtent" is the canvas.
//
// Threading: see GXTransitionFilter.

#include "ui/slideview/GXTransitionFilter.h"

class GXRippleTransitionFilter : public GXTransitionFilter {
public:
    QString name() const override { return QStringLiteral("CIRippleTransition"); }

protected:
    void render(const QImage& source, const QImage& target, double time, QImage& out) const override;
};
