#pragma once
// GXSwipeTransitionFilter ("CISwipeTransition"): a straight edge sweeps across
// the canvas in the direction of "inputAngle", leaving the new slide behind it.
// The edge is "inputWidth" wide and soft, and tinted with "inputColor" at
// "inputOpacity" (a transparent colour leaves no tint). "inputExtent" is the
// canvas.
//
// Threading: see GXTransitionFilter.

#include "ui/slideview/GXTransitionFilter.h"

class GXSwipeTransitionFilter : public GXTransitionFilter {
public:
    QString name() const override { return QStringLiteral("CISwipeTransition"); }

protected:
    void render(const QImage& source, const QImage& target, double time, QImage& out) const override;
};
