/*
 * Looks up an alert's texts in a bundle, has the current presenter show it and turns the answer
 * into 1, 0 or -1. The presenter is the installed one, or a shared message box presenter when none
 * is set. One mutex guards the installed pointer; callers get their own shared_ptr, so presenting
 * runs outside the lock and a presenter replaced meanwhile lives until its call ends.
 */
#include "gxaddon/GXRunAlertPanel.h"

#include "gxaddon/GXMessageBoxAlertPresenter.h"

#include "platform/Bundle.h"

#include <mutex>

namespace {

std::mutex gPresenterMutex;

// Returns a bare reference, so callers must hold gPresenterMutex while they use it.
std::shared_ptr<GXAlertPresenter>& installedPresenter()
{
    static std::shared_ptr<GXAlertPresenter> p;
    return p;
}

std::shared_ptr<GXAlertPresenter> defaultPresenter()
{
    static const std::shared_ptr<GXAlertPresenter> p = std::make_shared<GXMessageBoxAlertPresenter>();
    return p;
}

QString lookUp(const pw::Bundle& bundle, const std::optional<QString>& key)
{
    return key ? bundle.localizedString(*key) : QString();
}

// An absent key stays absent instead of becoming an empty label, because the message box presenter
// adds a button for every label that is set.
std::optional<QString> lookUpButton(const pw::Bundle& bundle, const std::optional<QString>& key)
{
    if (!key)
        return std::nullopt;
    return bundle.localizedString(*key);
}

} // namespace

std::shared_ptr<GXAlertPresenter> GXSetAlertPresenter(std::shared_ptr<GXAlertPresenter> presenter)
{
    std::lock_guard lock(gPresenterMutex);
    std::shared_ptr<GXAlertPresenter> previous = installedPresenter();
    installedPresenter() = std::move(presenter);
    return previous;
}

std::shared_ptr<GXAlertPresenter> GXCurrentAlertPresenter()
{
    std::lock_guard lock(gPresenterMutex);
    if (installedPresenter())
        return installedPresenter();
    return defaultPresenter();
}

int GXRunAlertPanel(const pw::Bundle& bundle, const std::optional<QString>& titleKey,
                    const std::optional<QString>& messageKey, const std::optional<QString>& defaultButtonKey,
                    const std::optional<QString>& alternateButtonKey, const std::optional<QString>& otherButtonKey)
{
    GXAlert alert;
    alert.title = lookUp(bundle, titleKey);
    alert.message = lookUp(bundle, messageKey);
    alert.defaultButton = lookUpButton(bundle, defaultButtonKey);
    alert.alternateButton = lookUpButton(bundle, alternateButtonKey);
    alert.otherButton = lookUpButton(bundle, otherButtonKey);

    switch (GXCurrentAlertPresenter()->present(alert)) {
    case GXAlertButton::Default:
        return 1;
    case GXAlertButton::Alternate:
        return 0;
    case GXAlertButton::Other:
        return -1;
    }
    return 1;
}
