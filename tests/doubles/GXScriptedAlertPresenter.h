#pragma once
// GXScriptedAlertPresenter: answers alerts from a script instead of showing them,
// and remembers every alert it was asked to show. A test double for code that
// alerts; only tests and benchmarks link it.
//
// Threading: all members are safe from any thread (one lock guards both lists).

#include "gxaddon/GXAlertPresenter.h"

#include <deque>
#include <mutex>
#include <vector>

class GXScriptedAlertPresenter : public GXAlertPresenter {
public:
    // Queues the button chosen for the next alert; with an empty script the
    // default button is chosen.
    void answer(GXAlertButton button);

    GXAlertButton present(const GXAlert& alert) override;

    std::vector<GXAlert> shown() const;

private:
    mutable std::mutex m_mutex;
    std::deque<GXAlertButton> m_script;
    std::vector<GXAlert> m_shown;
};
