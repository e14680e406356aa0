#pragma once
// What a web-service source lets a test (or a user's own file) replace: its
// service settings, otherwise read afresh from the bundle at every use, and
// the clock its calls wait on (default: the system's).
//
// Threading: every member from any thread; one lock guards both values.

#include "PTServiceSettings.h"

#include "platform/Bundle.h"
#include "platform/Clock.h"

#include <memory>
#include <mutex>
#include <optional>

class PTServiceOverrides {
public:
    PTServiceOverrides() = default;
    PTServiceOverrides(const PTServiceOverrides& other);
    PTServiceOverrides& operator=(const PTServiceOverrides&) = delete;

    // The replaced settings, or the bundle's (PTServiceSettings::forBundle).
    PTServiceSettings serviceSettings(const pw::Bundle* bundle) const;
    void setServiceSettings(PTServiceSettings settings);
    // A copy whose settings are fixed to `bundle`'s at this moment (for the
    // instances of one retrieval).
    PTServiceOverrides fixedFor(const pw::Bundle* bundle) const;

    std::shared_ptr<pw::Clock> clock() const;
    void setClock(std::shared_ptr<pw::Clock> clock);

private:
    mutable std::mutex m_mutex;
    std::optional<PTServiceSettings> m_serviceSettings; // guarded by m_mutex
    std::shared_ptr<pw::Clock> m_clock;                 // guarded by m_mutex; null: the system's
};
