#pragma once
// One picture of the application's resources: its file name (as the windows
// look it up), its size in pixels and the code that draws it. Each area of the
// user interface lists its pictures in a function of its own; the maker's main
// writes every list.

#include <QPainter>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

struct PWImageRecipe {
    QString fileName; // "tavro_logo.png", "sync_1_w.png"
    QSize size;
    std::function<void(QPainter& painter, const QSizeF& size)> draw;
};

using PWImageRecipes = std::vector<PWImageRecipe>;

// The pictures of each area.
PWImageRecipes mainWindowImages();
PWImageRecipes slideViewImages();
PWImageRecipes viewerImages();
PWImageRecipes listImages();
PWImageRecipes galleryImages();
PWImageRecipes sidebarImages();
PWImageRecipes applicationIcons();
PWImageRecipes frameImages();

// Shared drawing helpers.
namespace pwdraw {
// A round, lit button face with a rim; pressed faces are darker.
void buttonFace(QPainter& painter, const QRectF& rect, bool pressed);
// The small white glyphs: an arrow head (pointing in `degrees`, 0 = right, 90 = up).
void triangle(QPainter& painter, const QPointF& centre, double size, double degrees, const QColor& colour);
} // namespace pwdraw
