#pragma once
// The fixture of the web-service sources' wizard tests: the log silenced,
// fold-outs without animation, alerts answered by a script and recorded, and
// the web pages a wizard opens recorded instead of shown; all put back after
// each test. Main thread only.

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

class ServiceWizardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GXLog::setSink([](const QString&) {});
        PTFoldOut::setAnimated(false);
        previousPresenter = GXSetAlertPresenter(alerts);
        previousOpener = PTDesktopOpener::setOpener([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
    }
    void TearDown() override
    {
        PTDesktopOpener::setOpener(previousOpener);
        GXSetAlertPresenter(previousPresenter);
        PTFoldOut::setAnimated(true);
        GXLog::setSink(nullptr);
    }

    QStringList alertsShown() const { return wizardtest::alertsShown(*alerts); }

    std::vector<QUrl> opened; // what the wizard opened in the browser
    std::shared_ptr<GXScriptedAlertPresenter> alerts = std::make_shared<GXScriptedAlertPresenter>();

private:
    std::shared_ptr<GXAlertPresenter> previousPresenter;
    PTDesktopOpener::Opener previousOpener;
};

} // namespace wizardtest
