#pragma once
// The principal-class base of the web-service sources: what PTPictroveBase
// gives, and the service settings and clock a test (or a user's own file) may
// replace (PTServiceOverrides). A source runs each retrieval on a retrieval
// instance of the host's instance, made by the second constructor, so that
// retrievals of several threads share no client state.
//
// Threading: as PTPictroveBase; the overrides may be read and replaced from any
// thread.

#include "PTPictroveBase.h"
#include "PTServiceOverrides.h"
#include "PTServiceSettings.h"

#include "platform/Clock.h"

#include <memory>

class PTServicePictroveBase : public PTPictroveBase {
public:
    explicit PTServicePictroveBase(const QString& bundlePath);
    ~PTServicePictroveBase() override;

    // The plug-in's own settings, read afresh for every retrieval and every
    // opening of the wizard unless replaced (tests).
    PTServiceSettings serviceSettings() const { return m_overrides.serviceSettings(bundle()); }
    void setServiceSettings(PTServiceSettings settings) { m_overrides.setServiceSettings(std::move(settings)); }
    std::shared_ptr<pw::Clock> clock() const { return m_overrides.clock(); }
    void setClock(std::shared_ptr<pw::Clock> clock) { m_overrides.setClock(std::move(clock)); }

protected:
    struct RetrievalInstance {};
    // A retrieval instance of the host's instance `host`: its bundle, its
    // credential store, its clock, and its service settings as they are now.
    PTServicePictroveBase(const PTServicePictroveBase& host, RetrievalInstance);

private:
    PTServiceOverrides m_overrides;
};
