/*
 * Joins a dialog with a search button, a table and a pair button to the registry that does the
 * searching and pairing. Both registry notices are handed to the main thread before a widget is
 * touched. The table holds no rows of its own: a notice resets its model, and each question is
 * answered from the registry. m_open marks the time the dialog is in use; clearing it goes
 * together with stopping the search, and an end notice that comes later pairs nothing.
 */
#include "ui/frames/GXDevicePairingController.h"

#include "ui/common/GXBusyIndicator.h"
#include "ui/common/GXLocalized.h"
#include "ui/common/GXMainThread.h"

#include "ui_GXDevicePairingPanel.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTimer>

#include <algorithm>

namespace {

// The found frames as rows; every question goes to the controller again, so
// rows and selection refer to the registry's current table.
class FoundFramesModel : public QAbstractTableModel {
public:
    explicit FoundFramesModel(const GXDevicePairingController& controller, QObject* parent)
        : QAbstractTableModel(parent), m_controller(controller)
    {
    }

    int rowCount(const QModelIndex& parent) const override
    {
        // A valid parent is a cell, and cells of a flat table have no children.
        return parent.isValid() ? 0 : int(m_controller.rows().size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 3; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        // The list is built anew on each call and may have become shorter since the view asked for
        // the row count, hence the range test below.
        const auto rows = m_controller.rows();
        if (index.row() >= int(rows.size()))
            return {};
        const GXDevice::Ptr& device = rows[index.row()];
        switch (index.column()) {
        case 0:
            return device->name();
        case 1:
            return device->devIP();
        case 2:
            return device->devID();
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const char* const titles[] = {"Name", "IPAddress", "HardwareAddress"};
        return section >= 0 && section < 3 ? GXLocalized::text(titles[section]) : QVariant();
    }

    void reload()
    {
        // Nothing changes between the two calls because the rows live in the registry; the reset
        // makes the view drop its selection and ask again.
        beginResetModel();
        endResetModel();
    }

private:
    const GXDevicePairingController& m_controller;
};

} // namespace

GXDevicePairingController::GXDevicePairingController(GXDeviceManager& devices, pw::NotificationCenter& center,
                                                     QObject* parent)
    : QObject(parent)
    , m_devices(devices)
    , m_window(new QDialog)
    , m_ui(std::make_unique<Ui::GXDevicePairingPanel>())
{
    m_ui->setupUi(m_window);
    GXBusyIndicator::setSpinning(m_ui->progressIndicator, false);
    m_window->setWindowTitle(GXLocalized::text("PairAFrame"));
    m_ui->searchButton->setText(GXLocalized::text("Search"));
    m_ui->closeButton->setText(GXLocalized::text("Close"));
    m_ui->pairButton->setText(GXLocalized::text("Pair"));
    auto* model = new FoundFramesModel(*this, this);
    m_model = model;
    m_ui->availableDevices->setModel(model);
    m_ui->availableDevices->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    connect(m_ui->searchButton, &QPushButton::clicked, this, &GXDevicePairingController::startToSearchDevice);
    connect(m_ui->pairButton, &QPushButton::clicked, this, &GXDevicePairingController::pair);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &GXDevicePairingController::close);
    // Connected after setModel(), which gives the table a new selection model; an earlier
    // connection would not hear this one.
    connect(m_ui->availableDevices->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &GXDevicePairingController::tableViewSelectionDidChange);
    // However the dialog goes (its button, the window's close box, Escape),
    // the search it started ends with it.
    connect(m_window, &QDialog::finished, this, [this] {
        // Lets the clean-up run once, whichever of this handler and close() gets there first.
        if (!m_open)
            return;
        m_open = false;
        m_devices.stopEnumeration();
        m_ui->searchButton->setChecked(false);
        GXBusyIndicator::setSpinning(m_ui->progressIndicator, false);
    });

    m_endObserver = pw::ObserverHandle(
        center, center.addObserver(QString::fromLatin1(GXDeviceManager::kEndEnumDevices), &m_devices,
                                   [this](const pw::Notification&) {
                                       GXMainThread::perform(this, [this] { searchingDidEnd(); }, GXMainThread::NoWait);
                                   }));
    m_foundObserver = pw::ObserverHandle(
        center, center.addObserver(QString::fromLatin1(GXDeviceManager::kDeviceFound), nullptr,
                                   [this](const pw::Notification&) {
                                       GXMainThread::perform(this, [this] { updateSearchingInfo(); },
                                                             GXMainThread::NoWait);
                                   }));
}

GXDevicePairingController::~GXDevicePairingController()
{
    // No notice may reach a half-destroyed controller.
    m_foundObserver.reset();
    m_endObserver.reset();
    // Deleting a visible dialog does not emit finished(), so the search is stopped here.
    if (m_open)
        m_devices.stopEnumeration();
    delete m_window;
}

std::vector<GXDevice::Ptr> GXDevicePairingController::rows() const
{
    std::vector<GXDevice::Ptr> rows;
    // Null entries are skipped, so a row number counts devices, not table entries. The model and
    // pair() both count through this function and so agree on what a row is.
    for (const auto& [address, device] : m_devices.availableDevices())
        if (device)
            rows.push_back(device);
    return rows;
}

void GXDevicePairingController::runModal()
{
    m_open = true;
    // The search starts as the dialog appears, inside its modal loop.
    QTimer::singleShot(0, this, [this] {
        // The button is a toggle, so clicking it while it is on would stop a running search. The
        // dialog may also have closed before the timer fires.
        if (m_open && !m_ui->searchButton->isChecked())
            m_ui->searchButton->click();
    });
    m_window->exec();
}

void GXDevicePairingController::showWindow()
{
    m_open = true;
    m_window->show();
    m_window->raise();
    if (!m_ui->searchButton->isChecked())
        m_ui->searchButton->click();
}

void GXDevicePairingController::startToSearchDevice()
{
    // The button has already changed its state when clicked() arrives, so isChecked() tells what
    // the user now wants.
    if (m_ui->searchButton->isChecked()) {
        GXBusyIndicator::setSpinning(m_ui->progressIndicator, true);
        m_ui->searchingInfo->setText(GXLocalized::text("SearchingForFrames"));
        m_devices.enumAvailableDevices();
    } else {
        m_devices.stopEnumeration();
    }
}

void GXDevicePairingController::updateSearchingInfo()
{
    static_cast<FoundFramesModel*>(m_model)->reload();
    // Called by hand because a model reset clears the selection without emitting selectionChanged;
    // the pair button would otherwise stay enabled with nothing selected.
    tableViewSelectionDidChange();
}

void GXDevicePairingController::searchingDidEnd()
{
    // setChecked() emits no clicked(), so this does not lead back into startToSearchDevice().
    m_ui->searchButton->setChecked(false);
    GXBusyIndicator::setSpinning(m_ui->progressIndicator, false);
    m_ui->searchingInfo->clear();
    updateSearchingInfo();
    if (!m_open)
        return; // the user has gone: nothing is paired behind their back
    const auto found = rows();
    // No frame, or two and more, leaves the dialog open for the user to search again or to choose.
    if (found.size() == 1) {
        m_devices.pairDevice(found.front(), this);
        close();
    }
}

void GXDevicePairingController::tableViewSelectionDidChange()
{
    m_ui->pairButton->setEnabled(m_ui->availableDevices->selectionModel()->hasSelection());
}

void GXDevicePairingController::pair()
{
    // One copy of the rows serves the whole loop, so the selected indexes keep their meaning if
    // the registry's table changes between two pairings. With A, B and C listed and rows 0 and 2
    // selected, A and C are paired.
    const auto found = rows();
    QList<QModelIndex> selected = m_ui->availableDevices->selectionModel()->selectedRows();
    // selectedRows() promises no order, so the rows are sorted to pair from the top down.
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& index : selected)
        if (index.row() < int(found.size()))
            m_devices.pairDevice(found[index.row()], this);
    close();
}

void GXDevicePairingController::close()
{
    if (m_window->isVisible())
        m_window->done(QDialog::Accepted); // runs the clean-up through finished()
    // Reached with m_open still set when the dialog was not visible and done() was therefore
    // skipped.
    if (m_open) {
        m_open = false;
        m_devices.stopEnumeration();
        m_ui->searchButton->setChecked(false);
        GXBusyIndicator::setSpinning(m_ui->progressIndicator, false);
    }
}
