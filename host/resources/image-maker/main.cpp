// image-maker <folder>: draws the application's pictures into <folder> as PNG
// files and writes <folder>/pellwick_images.qrc listing them, so the program's
// resource file holds only pictures made by our own code.

#include "PWImageRecipe.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <cstdio>

// Exit status 2 stands for a wrong call, 1 for a folder or file that could not be written, 0 for a
// full set. The first failure ends the run.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: image-maker <folder>\n");
        return 2;
    }
    // Must come before the QGuiApplication, whose constructor picks the platform plug-in. With
    // "offscreen" no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // text in pictures needs the font database
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "image-maker: cannot create %s\n", argv[1]);
        return 1;
    }
    PWImageRecipes all;
    for (PWImageRecipes list : {mainWindowImages(), slideViewImages(), viewerImages(), listImages(), sidebarImages(),
                                applicationIcons(), frameImages()})
        all.insert(all.end(), list.begin(), list.end());
    const PWImageRecipes gallery = galleryImages();
    all.insert(all.end(), gallery.begin(), gallery.end());

    QFile qrc(folder.filePath(QStringLiteral("pellwick_images.qrc")));
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "image-maker: cannot write the resource list\n");
        return 1;
    }
    QTextStream out(&qrc);
    out << "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/pellwick/images\">\n";
    for (const PWImageRecipe& recipe : all) {
        QImage image(recipe.size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, so whatever a recipe leaves unpainted would be
        // garbage without this fill.
        image.fill(Qt::transparent);
        {
            // The inner block destroys the painter, which ends the painting, before the image is
            // saved.
            QPainter painter(&image);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
            recipe.draw(painter, QSizeF(recipe.size));
        }
        const QString path = folder.filePath(recipe.fileName);
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "image-maker: cannot write %s\n", qPrintable(path));
            return 1;
        }
        // The entry is relative to the .qrc, which lies in the same folder. With the prefix above,
        // a recipe named "a.png" is reached as ":/pellwick/images/a.png".
        out << "  <file>" << recipe.fileName << "</file>\n";
    }
    out << "</qresource>\n</RCC>\n";
    return 0;
}
