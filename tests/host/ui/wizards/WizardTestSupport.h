#pragma once
// The channel-list wizards' tests: a channel manager on a temporary data
// folder whose plug-in host holds the channel tests' fake source and a source
// that keeps a clear password its store cannot take, scripted alerts, and the
// wizards' lists read as the user sees them.

#include "ui/wizards/GXExportController.h"
#include "ui/wizards/GXImportController.h"

#include "../../channels/FakeSource.h"

#include "channels/GXChannelManager.h"
#include "doubles/GXScriptedAlertPresenter.h"
#include "gxaddon/GXLog.h"
#include "gxaddon/GXRunAlertPanel.h"
#include "plugins/GXPictroveManager.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QListWidget>
#include <QTest>

#include <cstdlib>

namespace wizardtest {

inline QString fixture(const QString& name)
{
    return QStringLiteral(PW_WIZARD_FIXTURE_DIR "/") + name;
}

// Settings are "key=value" lines; "password" is a clear secret of an older
// channel. Its store is locked, so the secret can only be left out of a copy.
class LockedStoreSource : public GXPictrove {
public:
    static constexpr const char* kUUID = "5EC2E700-1111-4222-8333-10C4ED570AE0";
    bool supportsSecureChannelSettings() const override { return true; }
    bool secureChannelSettings(GXChannelInfo::Ptr) override { return false; }
    bool removeClearSecrets(GXChannelInfo::Ptr info) override
    {
        QByteArrayList kept;
        for (const QByteArray& line : info->userInfo().split('\n'))
            if (!line.startsWith("password="))
                kept << line;
        const QByteArray stripped = kept.join('\n');
        if (stripped == info->userInfo())
            return false;
        info->setUserInfo(stripped);
        return true;
    }
    void showSettings(GXChannelInfo::Ptr, GXSettingsDelegate*, GXSettingsDelegate::DidEndSelector) override {}
    std::vector<GXAlbum::Ptr> retrieveAlbums(GXChannelInfo::Ptr, double) override { return {}; }
    pw::Array retrieveContentParameterList(GXChannelInfo::Ptr, GXAlbum::Ptr, double) override { return {}; }
    GXContent::Ptr retrieveContent(const pw::Value&, double) override { return nullptr; }
    QString pictroveName() const override { return QStringLiteral("Locked Store Source"); }
    QString pictroveDescription() const override { return QString(); }
    QString pictroveUUID() const override { return QString::fromLatin1(kUUID); }
};

inline const GXHostServices& services()
{
    static const GXHostServices* made = [] {
        static GXPictroveManager plugins({}, {FakeSource::shared(), std::make_shared<LockedStoreSource>()});
        auto* s = new GXHostServices;
        s->clock = pw::Clock::system();
        s->notificationCenter = &pw::NotificationCenter::defaultCenter();
        s->plugins = &plugins;
        return s;
    }();
    return *made;
}

inline QStringList rows(const QListWidget* list)
{
    QStringList out;
    for (int row = 0; row < list->count(); ++row)
        out << list->item(row)->text();
    return out;
}

inline QStringList titlesOf(const GXChannelManager::Channels& channels)
{
    QStringList out;
    for (const GXChannel::Ptr& channel : channels)
        out << channel->title();
    return out;
}

// A channel manager of its own on a temporary home, alerts scripted.
class WizardFixture : public ::testing::Test {
protected:
    // The application's string table, before its bundle is first made (the
    // wizards of the tests are members, made before SetUp).
    WizardFixture()
    {
        setenv("PW_RESOURCE_DIR", (pw::test::buildOutputDir() + "/share/pellwick").toUtf8().constData(), 0);
    }
    void SetUp() override
    {
        GXLog::setSink([](const QString&) {});
        previousPresenter = GXSetAlertPresenter(alerts);
    }
    void TearDown() override
    {
        GXSetAlertPresenter(previousPresenter);
        GXLog::setSink(nullptr);
    }

    GXChannel::Ptr addChannel(GXChannelManager& manager, const QString& title)
    {
        return manager.addChannelByChannelInfo(fakeChannelInfo(title));
    }
    GXPlaylist::Ptr addGroup(GXChannelManager& manager, const QString& title, const GXChannelManager::Channels& members)
    {
        GXPlaylist::Ptr group = GXPlaylist::playlist(services());
        group->setTitle(title);
        for (const GXChannel::Ptr& channel : members)
            group->addChannel(channel);
        return manager.addPlaylist(group);
    }
    // Selects rows of a list as a user does (a click, then Ctrl+clicks).
    static void select(QListWidget* list, std::initializer_list<int> rowsToSelect)
    {
        list->clearSelection();
        for (int row : rowsToSelect)
            list->item(row)->setSelected(true);
    }
    static void click(QAbstractButton* button)
    {
        QCoreApplication::processEvents();
        ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QStringList alertMessages() const
    {
        QStringList out;
        for (const GXAlert& alert : alerts->shown())
            out << alert.message;
        return out;
    }

    pw::test::ScopedHome home;
    pw::test::TempDir folder;
    std::shared_ptr<GXScriptedAlertPresenter> alerts = std::make_shared<GXScriptedAlertPresenter>();
    std::shared_ptr<GXAlertPresenter> previousPresenter;
};

} // namespace wizardtest
