// The My Gallery pane in the main window: the sidebar's menu for My Gallery
// rows carries the pane's actions, and its move item opens the gallery-location
// sheet over the main window.

#include "AppFixture.h"

#include "ui/common/GXLocalized.h"
#include "ui/gallery/GXGalleryController.h"
#include "ui/gallery/GXGalleryMoveController.h"
#include "ui/gallery/GXMyGallerySettingWindow.h"
#include "ui/gallery/GXPLChannelPage.h"
#include "ui/gallery/GXPLTableModel.h"
#include "ui/mainwindow/GXMainSplitView.h"
#include "ui/mainwindow/GXMainWindow.h"
#include "ui/sidebar/GXSidebarController.h"

#include "gallery/GXPhotoLibraryManager.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>

namespace {

// Adds nothing to AppFixture; the separate name gives these tests their own suite, and each test
// builds its own application with makeMain().
class GalleryInWindow : public AppFixture {};

TEST_F(GalleryInWindow, TheSidebarsGalleryMenuOffersThePanesActionsAndTheMove)
{
    GexlanMain& app = makeMain();
    QMenu* menu = app.sidebarController().galleryMenu();
    ASSERT_TRUE(menu);
    // An exact count, and a fatal check, because the move item is then taken by position: a menu
    // of another length ends the test before actions()[5] is read.
    ASSERT_EQ(menu->actions().size(), 8);
    EXPECT_EQ(menu->actions()[5]->text(), GXLocalized::text("MoveMyGallery"));

    menu->actions()[5]->trigger();
    GXMyGallerySettingWindow* sheet = app.galleryMoveController().myGallerySettingWindow();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->parentWidget(), static_cast<QWidget*>(app.mainWindow()));
    // The sheet names the folder that holds the library, not the library itself: for a library at
    // /a/b/Lib, path() gives /a/b.
    EXPECT_EQ(sheet->ui.myGalleryLocation->text(), QFileInfo(host().gallery().photoLibraryPath()).path());
    app.galleryMoveController().endChangeMyGalleryLocation(0);
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(GalleryInWindow, MyGallerySelectedShowsTheChannelPageInTheWindow)
{
    GexlanMain& app = makeMain();
    GXPLChannel::Ptr channel = GXPLChannel::channel();
    channel->setUuid(QStringLiteral("6A1B2C3D-0000-4000-8000-000000000042"));
    channel->setTitle(QStringLiteral("Holidays"));
    host().gallery().addChannel(channel);
    GXPLAlbum::Ptr album = GXPLAlbum::album();
    album->setTitle(QStringLiteral("Beach"));
    album->setAlbumID(QStringLiteral("beach"));
    channel->addAlbum(album);
    // Called once the channel and its album are both in place, so that the sidebar is rebuilt from
    // the finished gallery.
    app.reloadFuncList();
    ASSERT_TRUE(app.sidebarController().selectItem(GXFunctionListItem::root(GXFunctionListItem::Kind::PhotoLibraryRoot)));
    QWidget* page = app.galleryController().photoLibraryChannelView();
    EXPECT_EQ(app.mainWindow()->ui.mainSplitView->subview(1), page);
    EXPECT_TRUE(page->isVisible());
    // One row for the one channel; its album adds none on this page.
    EXPECT_EQ(app.galleryController().channelModel()->rowCount(), 1);
    processEventsFor(50);
    const QString folder = QStringLiteral(PW_TEST_ARTEFACT_DIR) + QStringLiteral("/gallery");
    // QPixmap::save() does not create folders, so without this the save below, which is itself
    // checked, would fail on a fresh artefact folder.
    QDir().mkpath(folder);
    EXPECT_TRUE(app.mainWindow()->grab().save(folder + QStringLiteral("/main-window-my-gallery.png")));
}

} // namespace
