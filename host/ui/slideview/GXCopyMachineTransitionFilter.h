#pragma once
// GXCopyMachineTransitionFilter ("CICopyMachineTransition"): a bar of light in
// "inputColor", "inputWidth" wide, scans across the canvas in the direction of
// "inputAngle" like the lamp of a copier; the new slide appears in its wake
// under a fading afterglow. "inputOpacity" is the bar's strength.
//
// Threading: see GXTransitionFilter.

#include "ui/slideview/GXTransitionFilter.h"

class GXCopyMachineTransitionFilter : public GXTransitionFilter {
public:
    QString name() const override { return QStringLiteral("CICopyMachineTransition"); }

protected:
    void render(const QImage& source, const QImage& target, double time, QImage& out) const override;
};
