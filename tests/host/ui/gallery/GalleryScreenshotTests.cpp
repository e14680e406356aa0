// Pictures of the three My Gallery pages for looking at: drawn on the test's
// platform, and once more by this same test program on a display of its own
// under Xvfb. Saved under tests/artefacts/gallery.

#include "GalleryPaneFixture.h"

#include "ui/gallery/GXPLAlbumPage.h"
#include "ui/gallery/GXPLChannelPage.h"
#include "ui/gallery/GXPLImageBrowserView.h"
#include "ui/gallery/GXPLPhotoModel.h"
#include "ui/gallery/GXPLPhotoPage.h"
#include "ui/gallery/GXPhotoLibraryTableView.h"

#include "gallery/GXPLQueueItem.h"
#include "platform/Value.h"

#include <QGuiApplication>
#include <QImage>
#include <QItemSelectionModel>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace gallerypane;
using gallerytest::ScriptedSource;

namespace {

// The platform name becomes part of each file name, which keeps the pictures of an xcb run apart
// from those of another platform.
QString platformName()
{
    return QGuiApplication::platformName();
}

// Saves a page as platform-name.png in the artefact folder. The assertion leaves only this helper,
// so after a failed save the test is marked as failed but still draws the other pages.
void save(QWidget* page, const QString& name)
{
    // Pending layout and paint events are handled first, so that the picture shows the page in its
    // final state.
    QCoreApplication::processEvents();
    const QString path = GalleryPane::artefactFolder() + "/" + platformName() + "-" + name + ".png";
    ASSERT_TRUE(page->grab().save(path)) << path.toStdString();
}

} // namespace

TEST_F(GalleryPane, ScreenshotsOfThePages)
{
    ScriptedSource::shared()->setAlbum("A", "Alpine meadows", pictures("a", 9));
    ScriptedSource::shared()->setAlbum("B", "Beach", pictures("b", 4));
    const GXPLChannel::Ptr first = download(QStringLiteral("Holidays"));
    const GXPLChannel::Ptr second = download(QStringLiteral("Family"));
    ASSERT_TRUE(first && second);
    // A download held at its first picture, to show its progress.
    ScriptedSource::shared()->setAlbum("C", "Cliffs", pictures("c", 5));
    // Closed before the update, so that the download is still running while the channel and album
    // pages are drawn.
    ScriptedSource::shared()->closeGate();
    library->updateChannels({second});
    library->waitForPendingRequests();
    // Waits until the source has been asked for content before any page is drawn.
    ASSERT_TRUE(ScriptedSource::shared()->waitForContentCalls(1));

    const pw::Value root = pw::Dictionary{{QStringLiteral("tag"), QStringLiteral("PhotoLibrary")}};
    controller->pageForItem(root);
    show(controller->photoLibraryChannelView());
    controller->photoLibraryChannelTableView()->setFocus();
    controller->photoLibraryChannelTableView()->selectRow(0);
    save(controller->photoLibraryChannelView(), "channels");

    // Shows the channel that is being updated, so its album page is drawn during the download.
    controller->pageForItem(second);
    show(controller->photoLibraryAlbumView());
    controller->photoLibraryAlbumTableView()->selectRow(1);
    save(controller->photoLibraryAlbumView(), "albums");

    controller->pageForItem(first->albums()[0]);
    show(controller->photoLibraryPhotoView());
    GXPLPhotoModel* model = controller->photoModel();
    // Asking for the decoration starts the reading, and the result is not needed yet. All reads
    // are then awaited and announced, so the picture shows thumbnails and not empty places.
    for (int row = 0; row < model->rowCount(); ++row)
        model->index(row, 0).data(Qt::DecorationRole);
    model->thumbnails().waitForDone();
    QCoreApplication::processEvents();
    controller->imageBrowserView()->selectionModel()->select(model->index(1, 0), QItemSelectionModel::Select);
    save(controller->photoLibraryPhotoView(), "photos");
    // The held download has to be let go, or the queue would not empty at the end of the test.
    ScriptedSource::shared()->openGate();
    EXPECT_TRUE(waitForEmptyQueue());
}

TEST(GalleryScreenshots, ThePagesUnderXvfb)
{
    // Keeps the run under Xvfb from starting another one. The child is also limited by its filter
    // to the screenshot test.
    if (!qEnvironmentVariableIsEmpty("PW_GALLERY_UNDER_XVFB"))
        GTEST_SKIP() << "this is the run under Xvfb";
    if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty())
        GTEST_SKIP() << "xvfb-run is not installed";
    // Must match the name that save() builds from the platform xcb and the page name channels.
    const QString shot = GalleryPane::artefactFolder() + "/xcb-channels.png";
    // A picture left from an earlier run would satisfy the last check, so it is deleted first.
    QFile::remove(shot);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("PW_GALLERY_UNDER_XVFB", "1");
    // The display of the surrounding session is taken out, and xvfb-run provides its own to the
    // child.
    environment.remove("DISPLAY");
    QProcess run;
    run.setProcessEnvironment(environment);
    // Joins the error output to the normal output, so that a failure message below shows both.
    run.setProcessChannelMode(QProcess::MergedChannels);
    // With -a a free display number is chosen, so a display already in use does not get in the
    // way.
    run.start(QStringLiteral("xvfb-run"), {"-a", "-s", "-screen 0 1024x768x24", QCoreApplication::applicationFilePath(),
                                           "--gtest_filter=GalleryPane.ScreenshotsOfThePages"});
    ASSERT_TRUE(run.waitForStarted());
    // The limit is in milliseconds, so the child has two minutes.
    ASSERT_TRUE(run.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(run.readAll());
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
    // The image is null when the file is missing or cannot be read, so this proves a usable
    // picture and not just a clean exit.
    EXPECT_FALSE(QImage(shot).isNull()) << output.toStdString();
}
