#pragma once
// The My Gallery pane on the real store: a private gallery on a temporary home
// fed by the scripted source, a playback engine in virtual time, the pane's
// controller, scripted alerts and a recorded folder opener.

#include "ui/gallery/GXGalleryController.h"

#include "channels/GXChannel.h"
#include "doubles/GXScriptedAlertPresenter.h"
#include "gallery/GXPhotoLibraryManager.h"
#include "support/RecordedPlayback.h"

#include "../../gallery/GalleryTestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QWidget>

#include <memory>

namespace gallerypane {

// `count` small pictures "<prefix> #i" with ids "<prefix>i".
std::vector<gallerytest::ScriptedItem> pictures(const QString& prefix, int count);

class GalleryPane : public ::testing::Test {
public:
    // Where screenshots go.
    static QString artefactFolder();

protected:
    void SetUp() override;
    void TearDown() override;

    // An online channel downloaded whole; its gallery channel.
    GXPLChannel::Ptr download(const QString& title);
    bool waitForEmptyQueue();
    // The page shown and laid out in a window of its own.
    void show(QWidget* page, QSize size = QSize(720, 420));
    QStringList alertMessages() const;

    gallerytest::GalleryWorld world;
    std::unique_ptr<pw::test::RecordedPlayback> playback;
    std::shared_ptr<GXPhotoLibraryManager> library;
    GXHostServices services;
    std::shared_ptr<GXScriptedAlertPresenter> alerts;
    std::shared_ptr<GXAlertPresenter> previousAlerts;
    std::unique_ptr<GXGalleryController> controller;
    QStringList openedFolders;
};

} // namespace gallerypane
