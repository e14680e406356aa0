// The My Gallery pane in the main window: the sidebar's menu for My Gallery
// rows carries the pane's actions, and its move item opens the gallery-location
// sheet over the main window.

#include "AppFixture.h"

#include "ui/common/GXLocalized.h"
#include "ui/gallery/GXGalleryController.h"
#include "ui/gallery/GXGalleryMoveController.h"
#include "ui/gallery/GXMyGallerySettingWindow.h"
#include "ui/mainwindow/GXMainWindow.h"
#include "ui/sidebar/GXSidebarController.h"

#include "gallery/GXPhotoLibraryManager.h"

#include <QFileInfo>
#include <QMenu>

namespace {

class GalleryInWindow : public AppFixture {};

TEST_F(GalleryInWindow, TheSidebarsGalleryMenuOffersThePanesActionsAndTheMove)
{
    GexlanMain& app = makeMain();
    QMenu* menu = app.sidebarController().galleryMenu();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 8);
    EXPECT_EQ(menu->actions()[5]->text(), GXLocalized::text("MoveMyGallery"));

    menu->actions()[5]->trigger();
    GXMyGallerySettingWindow* sheet = app.galleryMoveController().myGallerySettingWindow();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->parentWidget(), static_cast<QWidget*>(app.mainWindow()));
    EXPECT_EQ(sheet->ui.myGalleryLocation->text(), QFileInfo(host().gallery().photoLibraryPath()).path());
    app.galleryMoveController().endChangeMyGalleryLocation(0);
    EXPECT_FALSE(sheet->isVisible());
}

} // namespace
