#pragma once
// GXRunAlertPanel: the one alert helper. Looks the keys up in the given bundle's
// string table (the application's own bundle, or a plug-in's), shows the alert
// through the installed presenter and returns 1 for the default button, 0 for the
// alternate and -1 for the other. The message is shown literally, never used as a
// format: a "%" in a localized text is just a percent sign.
//
// Threading: alerts are modal and belong to the main thread; the presenter may be
// replaced from any thread (tests do it before the code under test runs).

#include "gxaddon/GXAlertPresenter.h"

#include <QString>

#include <memory>
#include <optional>

namespace pw {
class Bundle;
}

// A missing title or message key gives an empty text; a missing button key gives no
// button (a missing default button shows the platform's default button).
int GXRunAlertPanel(const pw::Bundle& bundle, const std::optional<QString>& titleKey,
                    const std::optional<QString>& messageKey, const std::optional<QString>& defaultButtonKey,
                    const std::optional<QString>& alternateButtonKey, const std::optional<QString>& otherButtonKey);

// Installs the presenter that GXRunAlertPanel uses and returns the previous one;
// nullptr restores the message-box presenter.
std::shared_ptr<GXAlertPresenter> GXSetAlertPresenter(std::shared_ptr<GXAlertPresenter> presenter);

// The presenter in use now.
std::shared_ptr<GXAlertPresenter> GXCurrentAlertPresenter();
