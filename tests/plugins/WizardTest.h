#pragma once
// The fixtures of the settings-window tests. WizardTest: the log silenced,
// fold-outs without animation, and alerts answered by a script and recorded.
// ServiceWizardTest, for the web-service sources' wizards: also the web pages
// a wizard opens recorded instead of shown. Everything is put back after each
// test. Main thread only.

#include "WizardDriver.h"

#include "PTDesktopOpener.h"
#include "PTFoldOut.h"

#include "doubles/GXScriptedAlertPresenter.h"
#include "gxaddon/GXLog.h"
#include "gxaddon/GXRunAlertPanel.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QUrl>

#include <memory>
#include <vector>

namespace wizardtest {

class WizardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GXLog::setSink([](const QString&) {});
        PTFoldOut::setAnimated(false);
        previousPresenter = GXSetAlertPresenter(alerts);
    }
    void TearDown() override
    {
        GXSetAlertPresenter(previousPresenter);
        PTFoldOut::setAnimated(true);
        GXLog::setSink(nullptr);
    }

    QStringList alertsShown() const { return wizardtest::alertsShown(*alerts); }

    std::shared_ptr<GXScriptedAlertPresenter> alerts = std::make_shared<GXScriptedAlertPresenter>();

private:
    std::shared_ptr<GXAlertPresenter> previousPresenter;
};

class ServiceWizardTest : public WizardTest {
protected:
    void SetUp() override
    {
        WizardTest::SetUp();
        previousOpener = PTDesktopOpener::setOpener([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
    }
    void TearDown() override
    {
        PTDesktopOpener::setOpener(previousOpener);
        WizardTest::TearDown();
    }

    std::vector<QUrl> opened; // what the wizard opened in the browser

private:
    PTDesktopOpener::Opener previousOpener;
};

} // namespace wizardtest
