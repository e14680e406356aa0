/*
 * Stands in for the parts around a plug-in's settings window. FakePictrove hands out a
 * FakeSettingController that notes its making, showing and closing in the plug-in's log. A test
 * then calls finish to run the stored selector with settings and a name, and RecordingDelegate
 * keeps the channel infos that come out at the other end.
 */
#pragma once
// A principal class on the shared skeleton with a scripted settings controller
// and a delegate that records what it is handed: the settings hand-off without
// any window.

#include "TestPrinting.h"
#include "PTPictroveBase.h"
#include "PTSettingsArchive.h"

#include <QUrl>

#include <optional>
#include <vector>

// Belongs to the plug-in and not to the controller, so the counts go on when one controller
// replaces another.
struct FakeControllerLog {
    int made = 0;
    int closes = 0;
    struct Shown {
        std::optional<pw::Dictionary> settings;
        QString channelName;
    };
    std::vector<Shown> shown;
};

class FakeSettingController : public PTSettingController {
public:
    explicit FakeSettingController(FakeControllerLog* log) : m_log(log) { ++m_log->made; }
    void setResultDelegate(ResultSelector selector) override { m_selector = std::move(selector); }
    QWidget* mainWindow() override { return nullptr; }
    void showWindowWithUserInfo(const pw::Dictionary* userInfo, const QString& channelName) override
    {
        // Copies the dictionary, so the record does not depend on the caller's pointer. A null
        // pointer is stored as nullopt, which keeps "no settings" apart from an empty dictionary.
        m_log->shown.push_back({userInfo ? std::optional<pw::Dictionary>(*userInfo) : std::nullopt, channelName});
    }
    void close() override { ++m_log->closes; }

    // The user presses Finish.
    void finish(const pw::Dictionary& settings, const QString& name)
    {
        // The result goes out before the window closes. Calling close alone plays a cancel, as it
        // does not run the selector.
        if (m_selector)
            m_selector(settings, name);
        close();
    }

private:
    // Not owned; the plug-in that made the controller holds the log.
    FakeControllerLog* m_log;
    ResultSelector m_selector;
};

class FakePictrove : public PTPictroveBase {
public:
    explicit FakePictrove(const QString& bundlePath = QString(), std::vector<PTSecretKey> secrets = {})
        : PTPictroveBase(bundlePath), m_secrets(std::move(secrets))
    {
    }

    static constexpr const char* kUUID = "0F0F0F0F-1111-2222-3333-444444444444";

    std::vector<GXAlbum::Ptr> retrieveAlbums(GXChannelInfo::Ptr, double) override { return {}; }
    pw::Array retrieveContentParameterList(GXChannelInfo::Ptr, GXAlbum::Ptr, double) override { return {}; }
    GXContent::Ptr retrieveContent(const pw::Value&, double) override { return nullptr; }
    QString pictroveUUID() const override { return QString::fromLatin1(kUUID); }

    // The cast holds because makeSettingController makes no other type. Open the settings first,
    // so that there is a controller to return.
    FakeSettingController* controller() const { return static_cast<FakeSettingController*>(settingControllerObject()); }

    FakeControllerLog log;
    // Both switches must be set before showSettings is called to affect that opening.
    bool everyRequest = false;
    bool closeBeforeFilling = false;

protected:
    std::unique_ptr<PTSettingController> makeSettingController() override
    {
        return std::make_unique<FakeSettingController>(&log);
    }
    bool makesSettingControllerOnEveryRequest() const override { return everyRequest; }
    bool closesSettingControllerBeforeFilling() const override { return closeBeforeFilling; }
    QUrl channelURLForSettings(const pw::Dictionary& settings) const override
    {
        auto it = settings.find("url");
        // A missing url or one that is not a string gives an empty QUrl.
        return it != settings.end() && it->second.string() ? QUrl(*it->second.string()) : QUrl();
    }
    std::vector<PTSecretKey> secretKeys() const override { return m_secrets; }

private:
    std::vector<PTSecretKey> m_secrets;
};

// Both lists grow together, so senders[i] is the plug-in that sent infos[i].
class RecordingDelegate : public GXSettingsDelegate {
public:
    void settingDidEnd(GXChannelInfo::Ptr newInfo, GXPictrove* sender) override
    {
        infos.push_back(newInfo);
        senders.push_back(sender);
    }
    // The settings handed over with the last channel info; empty before one.
    pw::Dictionary lastSettings() const
    {
        if (infos.empty())
            return {};
        // Settings that do not decode also come back empty; check infos to tell that from no
        // hand-over.
        return PTSettingsArchive::unarchive(infos.back()->userInfo()).value_or(pw::Dictionary{});
    }

    std::vector<GXChannelInfo::Ptr> infos;
    std::vector<GXPictrove*> senders;
};

inline GXChannelInfo::Ptr channelWith(const QString& uuid, const QString& title, const QByteArray& userInfo)
{
    GXChannelInfo::Ptr info = GXChannelInfo::channelInfo();
    info->setUuid(uuid);
    info->setTitle(title);
    info->setUserInfo(userInfo);
    return info;
}
