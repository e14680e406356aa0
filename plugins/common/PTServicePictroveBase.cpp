/*
 * Sets up either a host instance from a bundle path or a retrieval instance that takes the host's
 * bundle and credential store but keeps its own overrides with fixed settings.
 */
#include "PTServicePictroveBase.h"

PTServicePictroveBase::PTServicePictroveBase(const QString& bundlePath) : PTPictroveBase(bundlePath) {}

PTServicePictroveBase::PTServicePictroveBase(const PTServicePictroveBase& host, RetrievalInstance)
    : PTPictroveBase(host.sharedBundle()), m_overrides(host.m_overrides.fixedFor(host.bundle()))
{
    setCredentialStore(host.credentialStore());
}

PTServicePictroveBase::~PTServicePictroveBase() = default;
