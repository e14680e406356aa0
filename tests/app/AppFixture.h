#pragma once
// GexlanMain on a host of its own: a temporary home and data folder, the
// build's resources (string table, pictures) and, when a test asks, its
// plug-ins and a hand-driven clock; alerts answered from a script.

#include "app/GexlanMain.h"
#include "services/GXHost.h"

#include "doubles/GXScriptedAlertPresenter.h"
#include "doubles/ManualClock.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class GXAlertPresenter;

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The host; call before makeMain() to change its options.
    GXHost::Options& options() { return m_options; }
    GXHost& host();
    GexlanMain& makeMain();
    GexlanMain& main() { return *m_main; }
    void destroyMain() { m_main.reset(); }

    // Adds a folder channel of the disk source over `folder`.
    std::shared_ptr<class GXChannel> addFolderChannel(const QString& title, const QString& folder);
    // Folder of a few small pictures of one colour.
    QString writePictures(const QString& name, int count, const QColor& colour);

    pw::test::ScopedHome home;
    std::shared_ptr<GXScriptedAlertPresenter> alerts = std::make_shared<GXScriptedAlertPresenter>();

private:
    GXHost::Options m_options;
    std::unique_ptr<GXHost> m_host;
    std::unique_ptr<GexlanMain> m_main;
    std::shared_ptr<GXAlertPresenter> m_previousPresenter;
};

// Runs the main thread's queued work for about `ms` milliseconds.
void processEventsFor(int ms);
// Runs the main thread's queued work until `done` holds (true) or `ms`
// milliseconds passed first (false), for work on the host's real threads.
bool processEventsUntil(const std::function<bool()>& done, int ms);
// The build's plug-in folder (disk-source).
QString buildPluginFolder();
