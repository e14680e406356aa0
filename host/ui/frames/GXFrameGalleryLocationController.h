#pragma once
// GXFrameGalleryLocationController: choosing, creating and moving the card that
// holds a frame's gallery. The card sheet lists the frame's cards; Next starts
// the create or the move job on a thread of its own, which asks its questions,
// shows the operation sheet while the frame works and ends with an alert. A
// job never deletes or copies anything before the frame has accepted the
// transfer, and a command that got no answer or failed ends the transfer as
// not completed and is reported. GexlanMain owns it; the frame page's card
// buttons open it.
//
// Threading: the sheets and every public member are main-thread only. The
// jobs run on threads of their own and hand each sheet, alert and read of a
// control to the main thread, waiting for it; once the controller is gone
// their hand-offs are dropped, a waiting one included, and they end at their
// next step.

#include "ui/frames/GXGalleryCardFrame.h"

#include "platform/Clock.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class QButtonGroup;
class QDialog;
class QWidget;
namespace Ui {
class GXSyncLocationSheet;
class GXNewMyGallerySheet;
class GXGalleryOperationSheet;
} // namespace Ui

class GXFrameGalleryLocationController : public QObject {
    Q_OBJECT
public:
    // How long each step waits for the frame, in seconds.
    struct Limits {
        double handshake = 300;
        double handshakeToEmptyCard = 600;
        double gallerySize = 300;
        double transfer = 86400; // a deletion or a copy; also the free-space wait
        pw::Clock::Duration freeSpacePoll = std::chrono::seconds(1);
    };
    enum ProcessType : char { CreateNew = 'A', AdoptFound = 'B' };
    // The two forms of the new-gallery sheet.
    enum class Form { Create, Adopt };

    GXFrameGalleryLocationController(std::shared_ptr<pw::Clock> clock, QObject* parent = nullptr);
    ~GXFrameGalleryLocationController() override;

    // The frame of the sidebar's item as a gallery-card frame (none otherwise).
    void setFrameProvider(std::function<std::shared_ptr<GXGalleryCardFrame>()> provider)
    {
        m_frameProvider = std::move(provider);
    }
    void setSheetParent(QWidget* window) { m_sheetParent = window; }
    void setLimits(const Limits& limits) { m_limits = limits; }

    // The card sheet.
    void changeSyncLocation();
    void changeSyncLocationNext();
    void endChangeSyncLocation();
    // The new-gallery sheet.
    void setNewMyGalleryInNewLocationNext();
    void endSetNewMyGalleryInNewLocation();

    QString syncLocation() const;
    char processType() const { return m_processType; }
    // Jobs still running (tests wait for none).
    int runningJobs() const;

    QDialog* syncLocationSettingWindow() const { return m_cardWindow; }
    QDialog* setNewMyGalleryWindow() const { return m_newWindow; }
    QDialog* galleryOperationWindow() const { return m_operationWindow; }
    Ui::GXSyncLocationSheet& cardSheet() const { return *m_cardUi; }
    Ui::GXNewMyGallerySheet& newGallerySheet() const { return *m_newUi; }
    Ui::GXGalleryOperationSheet& operationSheet() const { return *m_operationUi; }

private:
    friend class GXGalleryLocationJob;
    struct Shared;

    // Main thread, called by the jobs through their hand-offs.
    void prepareNewGallerySheet(Form form, const QString& card, const pw::Value& deviceProperty);
    void displayGalleryOperationSheet(const QString& text);
    void dismissGalleryOperationSheet();
    void showSheet(QDialog* sheet);
    void tableViewSelectionDidChange();
    pw::Array cards() const;

    void startJob(std::function<void(class GXGalleryLocationJob&)> body);

    std::shared_ptr<pw::Clock> m_clock;
    std::shared_ptr<Shared> m_shared;
    std::function<std::shared_ptr<GXGalleryCardFrame>()> m_frameProvider;
    QWidget* m_sheetParent = nullptr;
    Limits m_limits;

    QDialog* m_cardWindow = nullptr;
    QDialog* m_newWindow = nullptr;
    QDialog* m_operationWindow = nullptr;
    std::unique_ptr<Ui::GXSyncLocationSheet> m_cardUi;
    std::unique_ptr<Ui::GXNewMyGallerySheet> m_newUi;
    std::unique_ptr<Ui::GXGalleryOperationSheet> m_operationUi;
    QButtonGroup* m_createOrMove = nullptr;
    QButtonGroup* m_deleteOrKeep = nullptr;
    class QAbstractTableModel* m_cardModel = nullptr;

    mutable std::mutex m_locationLock; // m_syncLocation
    QString m_syncLocation;
    char m_processType = CreateNew;
};
