#pragma once
// GXDissolveTransitionFilter ("CIDissolveTransition"): the new slide fades in
// over the old one. No parameters.
//
// Threading: see GXTransitionFilter.

#include "ui/slideview/GXTransitionFilter.h"

class GXDissolveTransitionFilter : public GXTransitionFilter {
public:
    QString name() const override { return QStringLiteral("CIDissolveTransition"); }

protected:
    void render(const QImage& source, const QImage& target, double time, QImage& out) const override;
};
