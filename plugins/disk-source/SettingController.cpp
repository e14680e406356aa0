/*
 * Builds the settings window of the disk source in code and turns the user's input into a settings
 * dictionary. showWindowWithUserInfo fills the fields from stored settings or defaults, the
 * buttons change them, and apply checks them and passes them with the channel name to the
 * selector. The widgets hold the input in between, so cancelling only hides the window and hands
 * nothing over. The selector has to be set before the user finishes, as apply skips the hand-over
 * without one.
 */
#include "SettingController.h"

#include "PTDisk.h"
#include "PTFoldOut.h"
#include "PTFolderChooser.h"
#include "PTHomePath.h"
#include "PTTexts.h"
#include "PTWizardPages.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Slashes at the end are cut first, as section() would otherwise return the empty text after the
// last one: "~/Pictures/" gives "Pictures". The size test keeps a lone "/", which yields an empty
// name.
QString lastPathComponent(const QString& path)
{
    QString text = path;
    while (text.size() > 1 && text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text.section(QLatin1Char('/'), -1);
}

} // namespace

QString SettingController::localized(const char* key) const
{
    return PTTexts::localized(m_bundle, key);
}

SettingController::SettingController(const pw::Bundle* bundle) : m_bundle(bundle)
{
    auto text = [this](const char* key) { return localized(key); };

    m_window = new QWidget(nullptr, Qt::Window);
    m_window->setWindowTitle(text("SettingsTitle"));

    m_channelName = new QLineEdit(m_window);
    m_imagePath = new QLineEdit(m_window);
    auto* browseButton = new QPushButton(text("Browse"), m_window);
    auto* resetButton = new QPushButton(text("UseFolderName"), m_window);

    m_modeSwitch = new QPushButton(text("ShowAdvanced"), m_window);
    m_modeSwitch->setFlat(true);
    m_modeSwitch->setCheckable(true);
    m_modeSwitch->setCursor(Qt::PointingHandCursor);
    // A link-styled switch: blue, underlined, the system font at 12 points.
    m_modeSwitch->setStyleSheet(QStringLiteral("QPushButton { color: blue; text-decoration: underline; "
                                               "font-size: 12pt; border: none; text-align: left; }"));

    m_advancedGroup = new QGroupBox(text("PlayingOrder"), m_window);
    m_playingMethod = new QButtonGroup(m_advancedGroup);
    auto* inOrder = new QRadioButton(text("FileSystemOrder"), m_advancedGroup);
    auto* random = new QRadioButton(text("RandomOrder"), m_advancedGroup);
    // The ids are the stored playingMethod values, 0 for name order and 1 for random. setInfo
    // finds the buttons by id and apply reads the checked id, so new numbers would change the
    // meaning of saved settings.
    m_playingMethod->addButton(inOrder, 0);
    m_playingMethod->addButton(random, 1);
    auto* advancedLayout = new QVBoxLayout(m_advancedGroup);
    advancedLayout->addWidget(inOrder);
    advancedLayout->addWidget(random);

    m_finish = new QPushButton(text("Finish"), m_window);
    m_finish->setDefault(true);
    m_finish->setAutoDefault(true);
    auto* cancel = new QPushButton(text("Cancel"), m_window);

    auto* form = new QFormLayout;
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(m_imagePath, 1);
    pathRow->addWidget(browseButton);
    form->addRow(text("ImageFolder"), pathRow);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(m_channelName, 1);
    nameRow->addWidget(resetButton);
    form->addRow(text("ChannelName"), nameRow);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_modeSwitch);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(m_finish);

    auto* layout = new QVBoxLayout(m_window);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(m_advancedGroup);
    layout->addStretch(1);

    connect(browseButton, &QPushButton::clicked, this, [this] { browse(); });
    connect(resetButton, &QPushButton::clicked, this, [this] { resetChannelName(); });
    connect(m_modeSwitch, &QPushButton::clicked, this, [this] { switchMode(); });
    connect(m_finish, &QPushButton::clicked, this, [this] { apply(); });
    // Finish answers the Return key.
    connect(m_imagePath, &QLineEdit::returnPressed, this, [this] { m_finish->click(); });
    connect(m_channelName, &QLineEdit::returnPressed, this, [this] { m_finish->click(); });
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
    // Typing makes a default path the user's own, so its blue goes. textEdited does not fire for
    // setText(), which leaves the colour to setPathText.
    connect(m_imagePath, &QLineEdit::textEdited, this, [this] { m_imagePath->setStyleSheet(QString()); });

    // The window starts with the advanced box folded away.
    m_advancedGroup->hide();
    m_modeSwitch->setChecked(false);
    m_window->adjustSize();
}

SettingController::~SettingController()
{
    // The window has no parent to delete it. Its child widgets and the button group under the
    // advanced box go with it.
    delete m_window;
}

void SettingController::setResultDelegate(ResultSelector selector)
{
    m_selector = std::move(selector);
}

QWidget* SettingController::mainWindow()
{
    return m_window;
}

void SettingController::showWindowWithUserInfo(const pw::Dictionary* userInfo, const QString& channelName)
{
    setInfo(userInfo);
    // Must follow setInfo, which writes a default name when there are no settings. A null name
    // keeps that default, while an empty but non-null one clears the field.
    if (!channelName.isNull())
        m_channelName->setText(channelName);
    PTWizardPages::showInFront(m_window);
}

void SettingController::close()
{
    m_window->hide();
}

// Blue marks a path that is only the default; an empty style sheet brings back the normal look.
void SettingController::setPathText(const QString& text, bool asDefault)
{
    m_imagePath->setText(text);
    m_imagePath->setStyleSheet(asDefault ? QStringLiteral("color: blue;") : QString());
}

void SettingController::setDefaultValue()
{
    // The path has to be set before the name, which is cut from it: "~/Pictures" gives "Pictures".
    setPathText(QString::fromLatin1(PTDisk::kDefaultPath), true);
    m_channelName->setText(lastPathComponent(m_imagePath->text()));
    m_playingMethod->button(0)->setChecked(true);
}

// Null means a new channel and gives the defaults. Otherwise a key that is missing or of the wrong
// type leaves its field as it is, and the channel name is not touched, since it travels outside
// the settings.
void SettingController::setInfo(const pw::Dictionary* settings)
{
    if (!settings) {
        setDefaultValue();
        return;
    }
    auto path = settings->find(QString::fromUtf8(PTDisk::kPathKey));
    if (path != settings->end() && path->second.string())
        setPathText(*path->second.string(), false);
    auto method = settings->find(QString::fromUtf8(PTDisk::kPlayingMethodKey));
    if (method != settings->end()) {
        std::optional<int64_t> tag = method->second.toInteger();
        // button() returns null for an id the group does not hold, so a stored 7 keeps the current
        // choice.
        if (tag && m_playingMethod->button(int(*tag)))
            m_playingMethod->button(int(*tag))->setChecked(true);
    }
}

void SettingController::resetChannelName()
{
    m_channelName->setText(lastPathComponent(m_imagePath->text()));
}

// The height is measured only before opening and reused for folding. It includes one layout
// spacing, because showing the box adds a gap: a hint of 80 and a spacing of 6 give 86.
void SettingController::switchMode()
{
    // Folding gives back exactly what opening took.
    if (m_advancedGroup->isHidden())
        m_foldHeight = m_advancedGroup->sizeHint().height() + m_window->layout()->spacing();
    const bool opened = PTFoldOut::toggle(m_window, m_advancedGroup, m_foldHeight);
    // The click has already flipped the checkable button, so its state is set again from what the
    // toggle did.
    m_modeSwitch->setChecked(opened);
    m_modeSwitch->setText(localized(opened ? "HideAdvanced" : "ShowAdvanced"));
}

void SettingController::browse()
{
    PTFolderChooser::open(m_window, PTHomePath::expand(m_imagePath->text()),
                          [this](int returnCode, const QString& folder) { openPanelDidEnd(returnCode, folder); });
}

// Cancelling changes nothing. An accepted folder also replaces the channel name, even one the user
// typed.
void SettingController::openPanelDidEnd(int returnCode, const QString& chosenFolder)
{
    if (returnCode != 1 || chosenFolder.isEmpty())
        return;
    setPathText(QDir::cleanPath(chosenFolder), false);
    m_channelName->setText(lastPathComponent(m_imagePath->text()));
}

// A failed check shows an alert and returns with the window still open, so the field can be
// corrected. The path is stored as entered, "~" included, and PTDisk expands it at each use.
void SettingController::apply()
{
    if (m_imagePath->text().isEmpty()) {
        // Fixed texts, never looked up.
        PTTexts::alert(nullptr, QStringLiteral("Alert"), QStringLiteral("The image path must be set!"));
        return;
    }
    if (m_channelName->text().isEmpty()) {
        PTTexts::alert(m_bundle, QStringLiteral("ChannelNameNotSet"), QStringLiteral("PleaseSetChannelName"));
        return;
    }
    if (m_selector) {
        pw::Dictionary settings;
        settings[QString::fromUtf8(PTDisk::kPathKey)] = m_imagePath->text();
        // checkedId() is -1 when no button is checked; that is stored as 0, the name order.
        settings[QString::fromUtf8(PTDisk::kPlayingMethodKey)] = m_playingMethod->checkedId() == 1 ? 1 : 0;
        m_selector(settings, m_channelName->text());
    }
    close();
}
