/*
 * Each alert is recorded before the script is consulted, so one that meets an empty script still
 * appears in shown(); queued answers are used up oldest first.
 */
#include "doubles/GXScriptedAlertPresenter.h"

void GXScriptedAlertPresenter::answer(GXAlertButton button)
{
    std::lock_guard lock(m_mutex);
    m_script.push_back(button);
}

GXAlertButton GXScriptedAlertPresenter::present(const GXAlert& alert)
{
    std::lock_guard lock(m_mutex);
    m_shown.push_back(alert);
    if (m_script.empty())
        return GXAlertButton::Default;
    const GXAlertButton b = m_script.front();
    m_script.pop_front();
    return b;
}

std::vector<GXAlert> GXScriptedAlertPresenter::shown() const
{
    std::lock_guard lock(m_mutex);
    return m_shown;
}
