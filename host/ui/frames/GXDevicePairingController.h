#pragma once
// GXDevicePairingController: the pairing dialog. It searches the local network
// for frames through the device registry, lists what the search found (name,
// address, hardware address) and pairs the frames the user picks; a search
// that finds exactly one frame pairs it at once and closes the dialog. The
// dialog being closed stops its search and pairs nothing more. GexlanMain owns
// it and runs it modally.
//
// Threading: main thread only. The registry's "DeviceFound" and
// "EndEnumDevices" arrive on its device thread and are handed to the main
// thread without waiting.

#include "frame-link/GXDeviceManager.h"
#include "platform/NotificationCenter.h"

#include <QObject>

#include <memory>

class QAbstractTableModel;
class QDialog;
namespace Ui {
class GXDevicePairingPanel;
}

class GXDevicePairingController : public QObject {
    Q_OBJECT
public:
    GXDevicePairingController(GXDeviceManager& devices, pw::NotificationCenter& center, QObject* parent = nullptr);
    ~GXDevicePairingController() override;

    // Runs the dialog modally: returns when it closes. A search starts at once.
    void runModal();
    // Shows the dialog without a modal loop and starts a search.
    void showWindow();
    // The search button's action: on starts a search, off stops it.
    void startToSearchDevice();
    // Pairs each selected frame (in row order) and closes the dialog.
    void pair();
    // Ends the modal loop and closes the dialog; a running search stops.
    void close();

    bool isOpen() const { return m_open; }
    // The found frames, in the order of the registry's table (by address).
    std::vector<GXDevice::Ptr> rows() const;
    QDialog* window() const { return m_window; }
    Ui::GXDevicePairingPanel& ui() const { return *m_ui; }

private:
    void updateSearchingInfo();
    void searchingDidEnd();
    void tableViewSelectionDidChange();

    GXDeviceManager& m_devices;
    QDialog* m_window = nullptr;
    std::unique_ptr<Ui::GXDevicePairingPanel> m_ui;
    QAbstractTableModel* m_model = nullptr;
    bool m_open = false;
    pw::ObserverHandle m_foundObserver;
    pw::ObserverHandle m_endObserver;
};
