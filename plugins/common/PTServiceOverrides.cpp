/*
 * Holds two optional replacements, settings and clock, behind one mutex, and falls back to the
 * bundle's settings or the system clock at the time of each read. fixedFor() turns that fallback
 * into a stored value in a copy.
 */
#include "PTServiceOverrides.h"

PTServiceOverrides::PTServiceOverrides(const PTServiceOverrides& other)
{
    // Only the source needs locking: nobody else can see the new object yet, and its own mutex
    // starts fresh.
    std::lock_guard lock(other.m_mutex);
    m_serviceSettings = other.m_serviceSettings;
    m_clock = other.m_clock;
}

PTServiceSettings PTServiceOverrides::serviceSettings(const pw::Bundle* bundle) const
{
    {
        // The lock ends before forBundle(), so reading the user's file never holds up other
        // threads.
        std::lock_guard lock(m_mutex);
        if (m_serviceSettings)
            return *m_serviceSettings;
    }
    return PTServiceSettings::forBundle(bundle);
}

void PTServiceOverrides::setServiceSettings(PTServiceSettings settings)
{
    std::lock_guard lock(m_mutex);
    m_serviceSettings = std::move(settings);
}

PTServiceOverrides PTServiceOverrides::fixedFor(const pw::Bundle* bundle) const
{
    PTServiceOverrides copy(*this);
    copy.setServiceSettings(serviceSettings(bundle));
    return copy;
}

std::shared_ptr<pw::Clock> PTServiceOverrides::clock() const
{
    std::lock_guard lock(m_mutex);
    return m_clock ? m_clock : pw::Clock::system();
}

void PTServiceOverrides::setClock(std::shared_ptr<pw::Clock> clock)
{
    std::lock_guard lock(m_mutex);
    m_clock = std::move(clock);
}
