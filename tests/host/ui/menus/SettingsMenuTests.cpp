// The main window's playback and display settings menus: each item stores its
// tag through the engine or the store, and each menu, when it opens, checks
// the item of the stored value, whoever stored it.

#include "ViewerFixture.h"

#include "ui/menus/GXSettingsMenuController.h"
#include "ui/menus/GXValueMenu.h"

#include "frame-link/GXDevice.h"

#include <QAction>
#include <QMenu>

#include <atomic>

namespace {

using namespace GXSettingsKeys;

// Counts the slides the registry hands out.
class SlideCounter : public GXTerminal {
public:
    void setOSDWithOPType(OPType, const QString&) override {}
    void showContent(const GXTerminalContent::Ptr&) override { ++slides; }
    void setPlayingState(bool) override {}
    // Atomic, so the test can read the count while slides are being delivered from another thread.
    std::atomic<int> slides{0};
};

class SettingsMenus : public ViewerFixture {
protected:
    void SetUp() override
    {
        ViewerFixture::SetUp();
        // The address of owner is handed over as the sender, which the tests later look for in the
        // notices.
        menus = std::make_unique<GXSettingsMenuController>(services, &owner);
    }
    void TearDown() override
    {
        // The controller was built on the fixture's services, so it goes before the base takes
        // them down.
        menus.reset();
        ViewerFixture::TearDown();
    }
    // The tags of the checked items of the menu once it has opened.
    std::vector<int> checkedAfterOpening(QMenu* menu)
    {
        // Called directly in place of opening a popup. The check marks are brought up to date
        // here, so reading them without this call could show an old state.
        menus->menuWillOpen(menu);
        std::vector<int> tags;
        for (QAction* item : menu->actions())
            if (item->isChecked())
                tags.push_back(GXValueMenu::tag(item));
        return tags;
    }
    // Triggers an item as a user's choice would, without opening the menu. If the tag is missing,
    // the assertion marks the test as failed and leaves only this helper.
    void choose(QMenu* menu, int tag)
    {
        QAction* item = GXValueMenu::itemWithTag(*menu, tag);
        ASSERT_TRUE(item) << tag;
        item->trigger();
    }
    int notices = 0;
    const void* lastSender = nullptr;
    // Counts the notices and keeps the sender of the latest one. The handle is declared after the
    // two fields its callback writes, so they exist before it and outlive it.
    pw::ObserverHandle observer{center, center.addObserver(QStringLiteral("ConfigurationModified"), nullptr,
                                                           [this](const pw::Notification& n) {
                                                               ++notices;
                                                               lastSender = n.object;
                                                           })};
    int owner = 0; // stands for GexlanMain, the sender of the notices
    std::unique_ptr<GXSettingsMenuController> menus;
};

TEST_F(SettingsMenus, EachMenuWritesItsKeyAndChecksTheChosenItem)
{
    struct Case {
        QMenu* menu;
        int tag;
        const char* key;
        const char* category;
        pw::Value stored;
        // When false, the sender is simply not checked for that row.
        bool namesSender;
    };
    // Most menus appear twice with different tags, so the second choice must also clear the mark
    // of the first. The tags 0 and -1 are real values and must not be taken for nothing chosen.
    const Case cases[] = {
        {menus->slideShowIntervalMenu(), 30, kSlideShowInterval, kPlaybackManager, pw::Value(30.0), true},
        {menus->slideShowIntervalMenu(), 3, kSlideShowInterval, kPlaybackManager, pw::Value(3.0), true},
        {menus->channelTimerMenu(), 600, kChannelTimer, kPlaybackManager, pw::Value(600.0), false},
        {menus->channelTimerMenu(), 0, kChannelTimer, kPlaybackManager, pw::Value(0.0), false},
        {menus->transitionMenu(), 6, kTransitionIndex, kConsolePlayer, pw::Value(6), true},
        {menus->transitionMenu(), -1, kTransitionIndex, kConsolePlayer, pw::Value(-1), true},
        {menus->modeMenu(), 3, kComposerMode, kConsolePlayer, pw::Value(3), false},
        {menus->smartZoomAndFitMenu(), 1, kSmartZoomIn, kGeneric, pw::Value(1), true},
        {menus->smartZoomAndFitMenu(), 0, kSmartZoomIn, kGeneric, pw::Value(0), true},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that a sender left by the previous one cannot satisfy the
        // check.
        lastSender = nullptr;
        choose(c.menu, c.tag);
        const pw::Value stored = setting(c.key, c.category);
        // Floats are stored as the engine keeps them; compare as numbers.
        EXPECT_DOUBLE_EQ(GXConfigurationManager::doubleValue(stored), GXConfigurationManager::doubleValue(c.stored))
            << c.key << " " << c.tag;
        if (c.namesSender) {
            EXPECT_EQ(lastSender, &owner) << c.key;
        }
        // Comparing the whole list shows that the chosen item is checked and that no other one is.
        EXPECT_EQ(checkedAfterOpening(c.menu), std::vector<int>{c.tag}) << c.key;
    }
}

// The values are set through the engine or the store and not through the menus, so the marks can
// only come from reading the stored value when a menu opens.
TEST_F(SettingsMenus, MarksFollowValuesStoredElsewhere)
{
    engine->setSlideShowInterval(7.9, nullptr);
    EXPECT_TRUE(checkedAfterOpening(menus->slideShowIntervalMenu()).empty()) << "7.9 s checks 7, which is not offered";
    engine->setSlideShowInterval(10.9, nullptr);
    EXPECT_EQ(checkedAfterOpening(menus->slideShowIntervalMenu()), std::vector<int>{10}) << "truncated";
    // The timer is cut to whole seconds like the interval: 300.5 checks the item for 300.
    engine->setChannelTimer(300.5);
    EXPECT_EQ(checkedAfterOpening(menus->channelTimerMenu()), std::vector<int>{300});
    setSetting(kTransitionIndex, 4);
    EXPECT_EQ(checkedAfterOpening(menus->transitionMenu()), std::vector<int>{4});
    config->setValue(pw::Value(), QString::fromLatin1(kTransitionIndex), QString::fromLatin1(kConsolePlayer));
    config->setSmartZoomInMode(2, nullptr);
    EXPECT_EQ(checkedAfterOpening(menus->smartZoomAndFitMenu()), std::vector<int>{2});
    EXPECT_EQ(checkedAfterOpening(menus->modeMenu()), std::vector<int>{0}) << "an absent layout mode reads as 0";

    engine->setRenderMode(2);
    EXPECT_EQ(checkedAfterOpening(menus->modeMenu()), std::vector<int>{2});
    setSetting(kComposerMode, 9);
    EXPECT_TRUE(checkedAfterOpening(menus->modeMenu()).empty()) << "a value no item carries checks nothing";
}

TEST_F(SettingsMenus, TheRepeatMenuChecksByPositionAndAnnouncesOnlyChanges)
{
    QMenu* menu = menus->repeatModeMenu();
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(GXValueMenu::tag(items[0]), 0);
    menus->menuWillOpen(menu);
    EXPECT_TRUE(items[0]->isChecked());
    EXPECT_FALSE(items[1]->isChecked());

    // Setting up may already have sent notices, so the count is compared with this starting value
    // and not with zero.
    const int before = notices;
    items[0]->trigger();
    EXPECT_EQ(notices, before) << "repeat all while repeating all changes nothing";
    items[1]->trigger();
    EXPECT_EQ(engine->repeatMode(), GXPlaybackManager::RepeatCurrentChannel);
    menus->menuWillOpen(menu);
    EXPECT_FALSE(items[0]->isChecked());
    EXPECT_TRUE(items[1]->isChecked());

    // No item stands for 7. Other menus would lose their mark here, but this one leaves its items
    // alone, so the second stays checked.
    setSetting(kRepeatMode, 7, kPlaybackManager);
    menus->menuWillOpen(menu);
    EXPECT_TRUE(items[1]->isChecked()) << "another stored value keeps the marks";
}

TEST_F(SettingsMenus, TheUprightAndDateItemsToggleAndShowTheSlideAgain)
{
    auto counter = std::make_shared<SlideCounter>();
    terminals->registerTerminal(counter);
    // A slide must be on show before the settings change, since otherwise there would be nothing
    // to show again.
    play();
    settle(0.5);
    menus->menuWillOpen(menus->settingMenu());
    EXPECT_TRUE(menus->autoExifRotate()->isChecked());
    EXPECT_TRUE(menus->displayPhotoDate()->isChecked());

    // The count is taken anew before each change and only has to grow, because the number of times
    // a slide is shown again is not fixed.
    int slides = counter->slides.load();
    menus->autoExifRotate()->trigger();
    settle(0.1);
    // The item was checked before, so triggering it turns the rotation off, which the engine
    // reports as 0.
    EXPECT_EQ(engine->rotateMode(), 0);
    EXPECT_GT(counter->slides.load(), slides) << "shown again at once";
    slides = counter->slides.load();
    menus->displayPhotoDate()->trigger();
    settle(0.1);
    EXPECT_FALSE(config->isDateTimeDisplayEnabled());
    EXPECT_EQ(lastSender, &owner);
    EXPECT_GT(counter->slides.load(), slides);
    slides = counter->slides.load();
    choose(menus->smartZoomAndFitMenu(), 1);
    settle(0.1);
    EXPECT_GT(counter->slides.load(), slides);
    slides = counter->slides.load();
    choose(menus->transitionMenu(), 2);
    settle(0.1);
    // Equality is meant here: unlike the settings above, a new transition must not cause the
    // current slide to be shown again.
    EXPECT_EQ(counter->slides.load(), slides) << "a transition applies from the next change on";

    menus->menuWillOpen(menus->settingMenu());
    EXPECT_FALSE(menus->autoExifRotate()->isChecked());
    EXPECT_FALSE(menus->displayPhotoDate()->isChecked());
}

TEST_F(SettingsMenus, ALayoutTheSourceRefusesLeavesTheMenuAsItWas)
{
    play(); // the colour source draws its own slides
    // The same mode is accepted when set with nothing playing, as an earlier test does. Here the
    // engine keeps 0, and the menu shows the engine's value and not the item that was clicked.
    choose(menus->modeMenu(), 2);
    EXPECT_EQ(engine->renderMode(), 0);
    EXPECT_EQ(checkedAfterOpening(menus->modeMenu()), std::vector<int>{0});
}

TEST_F(SettingsMenus, TheFrameItemShowsForASelectedFrameOnly)
{
    const pw::Value deviceRoot = pw::Dictionary{{QStringLiteral("tag"), QStringLiteral("DeviceList")}};
    const pw::Value otherRoot = pw::Dictionary{{QStringLiteral("tag"), QStringLiteral("OnlineChannel")}};
    using C = GXSettingsMenuController;
    // Both conditions are needed: the selected item belongs to the device list and a row is
    // selected. Nothing selected in the sidebar, another root or a null device pointer each hide
    // the item.
    EXPECT_FALSE(C::pairItemShown(std::any(), true));
    EXPECT_FALSE(C::pairItemShown(deviceRoot, false));
    EXPECT_TRUE(C::pairItemShown(deviceRoot, true));
    EXPECT_FALSE(C::pairItemShown(otherRoot, true));
    EXPECT_FALSE(C::pairItemShown(GXDevice::Ptr(), true));

    QMenu pairMenu;
    GXValueMenu::addItem(pairMenu, "Unpair", 1, nullptr);
    bool rowSelected = false;
    // The menu is given two functions and not fixed values. They are asked each time it opens, so
    // changing rowSelected is enough to change the result.
    menus->setPairMenu(&pairMenu, [&] { return std::any(deviceRoot); }, [&] { return rowSelected; });
    menus->menuWillOpen(&pairMenu);
    EXPECT_FALSE(GXValueMenu::itemWithTag(pairMenu, 1)->isVisible());
    rowSelected = true;
    menus->menuWillOpen(&pairMenu);
    EXPECT_TRUE(GXValueMenu::itemWithTag(pairMenu, 1)->isVisible());
}

} // namespace
