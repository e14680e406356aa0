#pragma once
// GXModTransitionFilter ("CIModTransition"): the new slide shows through holes
// that open at irregular moments and grow until they meet. The holes sit on a
// grid turned by "inputAngle" around "inputCenter", about "inputRadius" in size,
// and are stretched away from the centre by "inputCompression" (holes near the
// centre stay round).
//
// Threading: see GXTransitionFilter.

#include "ui/slideview/GXTransitionFilter.h"

class GXModTransitionFilter : public GXTransitionFilter {
public:
    QString name() const override { return QStringLiteral("CIModTransition"); }

protected:
    void render(const QImage& source, const QImage& target, double time, QImage& out) const override;
};
