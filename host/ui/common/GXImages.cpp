/*
 * Loads pictures from the compiled-in resources and caches them by name. iconNamed() goes through
 * imageNamed() and so shares its cache; hasImageNamed() asks the resources directly and takes no
 * lock.
 */
#include "ui/common/GXImages.h"

#include "gxaddon/GXLog.h"

#include <QFile>
#include <QHash>
#include <QPixmap>

#include <mutex>

// Must stay outside any namespace, because Q_INIT_RESOURCE declares a function that has to be
// global.
static void initImageResources()
{
    // The resource file is compiled into a static library: link it in by name.
    Q_INIT_RESOURCE(pellwick_images);
}

namespace {

std::mutex cacheLock;
QHash<QString, QImage> cache;

QString resourcePath(const QString& name)
{
    static std::once_flag registered;
    std::call_once(registered, initImageResources);
    const QString base = QStringLiteral(":/pellwick/images/");
    // A dot anywhere counts as an extension: "a.b" is looked up as it stands, without ".png".
    if (name.contains(QLatin1Char('.')))
        return base + name;
    return base + name + QStringLiteral(".png");
}

} // namespace

namespace GXImages {

bool hasImageNamed(const QString& name)
{
    return !name.isEmpty() && QFile::exists(resourcePath(name));
}

QImage imageNamed(const QString& name)
{
    if (name.isEmpty())
        return {};
    std::lock_guard lock(cacheLock);
    auto found = cache.constFind(name);
    if (found != cache.constEnd())
        return *found;
    QImage image(resourcePath(name));
    if (image.isNull())
        GXLOG("No image named \"%@\" in the application's resources", name);
    // Null images are stored too, so a missing name is not searched for and logged again.
    cache.insert(name, image);
    return image;
}

QIcon iconNamed(const QString& name)
{
    const QImage image = imageNamed(name);
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

} // namespace GXImages
