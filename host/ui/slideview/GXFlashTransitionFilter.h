#pragma once
// GXFlashTransitionFilter ("CIFlashTransition"): a flash of light in
// "inputColor" bursts from "inputCenter" with rays ("inputStriationStrength",
// sharpened by "inputStriationContrast", reaching "inputMaxStriationRadius"
// times the canvas's half diagonal), fills the canvas while the slides change
// under it, and fades to the new slide. "inputFadeThreshold" is the part of the
// time the flash grows; the rest is the fade. "inputExtent" is the canvas.
//
// Threading: see GXTransitionFilter.

#include "ui/slideview/GXTransitionFilter.h"

class GXFlashTransitionFilter : public GXTransitionFilter {
public:
    QString name() const override { return QStringLiteral("CIFlashTransition"); }

protected:
    void render(const QImage& source, const QImage& target, double time, QImage& out) const override;
};
