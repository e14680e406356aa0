/*
 * Builds the surroundings of the gallery tests: a library fed by scripted downloads, a recording
 * playback engine and alerts that are answered by script. SetUp creates the library from the
 * playback's services and then passes the controller those services with the library added.
 * TearDown takes them apart from the controller downwards. Downloads move on only while the
 * world's clock is advanced, which the waiting helpers do.
 */
#include "GalleryPaneFixture.h"

#include "gxaddon/GXLog.h"
#include "gxaddon/GXRunAlertPanel.h"

#include <QDir>
#include <QTest>

namespace gallerypane {

std::vector<gallerytest::ScriptedItem> pictures(const QString& prefix, int count)
{
    std::vector<gallerytest::ScriptedItem> items;
    // The colours repeat after five pictures, so number 5 is red like number 0.
    const QColor colours[] = {Qt::red, Qt::darkGreen, Qt::blue, Qt::darkYellow, Qt::magenta};
    for (int i = 0; i < count; ++i)
        items.emplace_back(prefix + QString::number(i), prefix + QStringLiteral(" #%1").arg(i),
                           gallerytest::jpeg(QSize(48, 32), colours[i % 5]));
    return items;
}

void GalleryPane::SetUp()
{
    GXLog::setSink([](const QString&) {});
    playback = std::make_unique<pw::test::RecordedPlayback>(world.services(), world.clock());
    // The store plays through this engine.
    library = GXPhotoLibraryManager::create(playback->services());
    services = playback->services();
    services.gallery = library.get();
    alerts = std::make_shared<GXScriptedAlertPresenter>();
    // The presenter is global to the process, so the previous one is kept for TearDown to put
    // back.
    previousAlerts = GXSetAlertPresenter(alerts);
    controller = std::make_unique<GXGalleryController>(services);
    controller->setFolderOpener([this](const QString& path) {
        openedFolders << path;
        return true;
    });
}

void GalleryPane::TearDown()
{
    controller.reset();
    // A test may end with a gate closed; opening both lets held downloads go on before the library
    // is destroyed.
    gallerytest::ScriptedSource::shared()->openGate();
    gallerytest::ScriptedSource::shared()->openListGate();
    world.clock()->advance(0.1);
    library.reset();
    playback.reset();
    GXSetAlertPresenter(previousAlerts);
    GXLog::setSink(nullptr);
}

GXPLChannel::Ptr GalleryPane::download(const QString& title)
{
    GXChannel::Ptr online = world.addOnlineChannel(title);
    library->downloadItems({{online->uuid(), {}}});
    if (!waitForEmptyQueue())
        return nullptr;
    return library->findChannelByUUID(online->uuid());
}

bool GalleryPane::waitForEmptyQueue()
{
    // A request not yet taken up would leave the queue looking empty, so pending requests are
    // waited for first.
    library->waitForPendingRequests();
    return world.advanceUntil([&] { return library->isDownloadQueueEmpty(); });
}

void GalleryPane::show(QWidget* page, QSize size)
{
    page->resize(size);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
    QCoreApplication::processEvents();
}

QStringList GalleryPane::alertMessages() const
{
    QStringList messages;
    for (const GXAlert& alert : alerts->shown())
        messages << alert.message;
    return messages;
}

QString GalleryPane::artefactFolder()
{
    const QString folder = QStringLiteral(PW_TEST_ARTEFACT_DIR) + QStringLiteral("/gallery");
    QDir().mkpath(folder);
    return folder;
}

} // namespace gallerypane
