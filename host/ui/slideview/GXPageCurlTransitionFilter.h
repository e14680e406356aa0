#pragma once
// GXPageCurlTransitionFilter ("CIPageCurlTransition"): the old slide is a page
// that rolls up from its corner in the direction of "inputAngle" around a
// cylinder of "inputRadius", showing its back ("inputBacksideImage") and
// uncovering the new slide, lit across the roll by the middle row of
// "inputShadingImage". "inputExtent" is the canvas.
//
// Threading: see GXTransitionFilter.

#include "ui/slideview/GXTransitionFilter.h"

class GXPageCurlTransitionFilter : public GXTransitionFilter {
public:
    QString name() const override { return QStringLiteral("CIPageCurlTransition"); }

protected:
    void render(const QImage& source, const QImage& target, double time, QImage& out) const override;
};
