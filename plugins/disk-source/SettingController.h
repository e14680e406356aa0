#pragma once
// disk-source's settings window: the picture folder (default "~/Pictures"),
// the channel name and, folded away, the play order. Finishing hands the
// settings {"path", "playingMethod"} and the name to the principal class.
//
// Owned by PTDisk; main thread only.

#include "PTSettingController.h"

#include "platform/Bundle.h"

#include <QObject>
#include <QString>


class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QWidget;

class SettingController : public QObject, public PTSettingController {
    Q_OBJECT
public:
    explicit SettingController(const pw::Bundle* bundle);
    ~SettingController() override;

    void setResultDelegate(ResultSelector selector) override;
    QWidget* mainWindow() override;
    void showWindowWithUserInfo(const pw::Dictionary* userInfo, const QString& channelName) override;
    void close() override;

    void setInfo(const pw::Dictionary* settings);
    void setDefaultValue();

    // Actions.
    void apply();
    void browse();
    void resetChannelName();
    void switchMode();
    // The end of the folder chooser: 1 is OK.
    void openPanelDidEnd(int returnCode, const QString& chosenFolder);

    // The window's fields, for the tests.
    QLineEdit* channelName() const { return m_channelName; }
    QLineEdit* imagePath() const { return m_imagePath; }
    QPushButton* modeSwitch() const { return m_modeSwitch; }
    QPushButton* finish() const { return m_finish; }
    QGroupBox* advancedGroup() const { return m_advancedGroup; }
    QButtonGroup* playingMethod() const { return m_playingMethod; }

private:
    void setPathText(const QString& text, bool asDefault);
    QString localized(const char* key) const;

    const pw::Bundle* m_bundle; // the plug-in's, lives as long as PTDisk
    QWidget* m_window = nullptr;
    QLineEdit* m_channelName = nullptr;
    QLineEdit* m_imagePath = nullptr;
    QPushButton* m_modeSwitch = nullptr;
    QPushButton* m_finish = nullptr;
    QGroupBox* m_advancedGroup = nullptr;
    QButtonGroup* m_playingMethod = nullptr;
    ResultSelector m_selector;
    int m_foldHeight = 0;
};
