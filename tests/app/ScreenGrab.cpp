// pw_screen_grab: the smoke test's eyes on the X display it runs on.
//   pw_screen_grab find <picture.png>            prints "x y", the screen centre of
//                                                the picture's opaque pixels, or fails
//   pw_screen_grab colour <#rrggbb> <min-pixels> succeeds when that many pixels of
//                                                nearly that colour are on screen
//   pw_screen_grab save <file.png> [x y w h]     saves the screen, or a part of it

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstdlib>

namespace {

QImage screen()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

bool near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

int find(const QImage& shot, const QImage& picture)
{
    // Compare the picture's opaque pixels only: its round edge lies over a gradient.
    QList<QPoint> opaque;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) == 255)
                opaque << QPoint(x, y);
    if (opaque.isEmpty())
        return 1;
    for (int y = 0; y + picture.height() <= shot.height(); ++y) {
        for (int x = 0; x + picture.width() <= shot.width(); ++x) {
            bool match = true;
            for (const QPoint& p : opaque) {
                if (!near(shot.pixel(x + p.x(), y + p.y()), picture.pixel(p), 6)) {
                    match = false;
                    break;
                }
            }
            if (match) {
                std::printf("%d %d\n", x + picture.width() / 2, y + picture.height() / 2);
                return 0;
            }
        }
    }
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QLatin1String("find"))
        return find(screen(), QImage(args[2]).convertToFormat(QImage::Format_ARGB32));
    if (args.size() >= 4 && args[1] == QLatin1String("colour")) {
        const QRgb wanted = QColor(args[2]).rgb();
        const QImage shot = screen();
        long count = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                count += near(shot.pixel(x, y), wanted, 24);
        return count >= args[3].toLong() ? 0 : 1;
    }
    if (args.size() >= 3 && args[1] == QLatin1String("save")) {
        QImage shot = screen();
        if (args.size() >= 7)
            shot = shot.copy(args[3].toInt(), args[4].toInt(), args[5].toInt(), args[6].toInt());
        return shot.save(args[2]) ? 0 : 1;
    }
    std::fprintf(stderr, "usage: pw_screen_grab find <picture> | colour <#rrggbb> <min> | save <file> [x y w h]\n");
    return 2;
}
