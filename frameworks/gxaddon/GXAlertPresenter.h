#pragma once
// GXAlertPresenter: what shows a modal alert and reports the chosen button. The
// application uses the message-box presenter; tests install a scripted one through
// GXSetAlertPresenter() (GXRunAlertPanel.h).
//
// Threading: present() is called on the main thread by GXRunAlertPanel.

#include <QString>

#include <optional>

enum class GXAlertButton { Default, Alternate, Other };

// One alert, its texts already looked up. Title and message are shown as plain
// text, exactly as they are. A button without a title is not shown, except the
// default button, which then shows the platform's own default title ("OK").
struct GXAlert {
    QString title;
    QString message;
    std::optional<QString> defaultButton;
    std::optional<QString> alternateButton;
    std::optional<QString> otherButton;
};

class GXAlertPresenter {
public:
    virtual ~GXAlertPresenter() = default;
    virtual GXAlertButton present(const GXAlert& alert) = 0;
};
