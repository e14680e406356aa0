/*
 * Checks an address, then hands it to a replaceable opener or the desktop's.
 */
#include "PTDesktopOpener.h"

#include "PTServiceCall.h"

#include "gxaddon/GXLog.h"
#include "platform/HttpClient.h"

#include <QDesktopServices>

#include <mutex>

namespace {

std::mutex g_openerMutex;
PTDesktopOpener::Opener g_opener; // guarded by g_openerMutex; empty: the desktop's

} // namespace

bool PTDesktopOpener::openURL(const QUrl& url)
{
    if (!pw::isHttpUrl(url)) {
        GXLOG("Only web pages are opened, not %@", url.scheme().isEmpty() ? QStringLiteral("an address without scheme")
                                                                           : PTServiceCall::describe(url));
        return false;
    }
    Opener opener;
    {
        // Only the copy is made under the lock; the opener runs after its release, so it may
        // itself call setOpener without a deadlock.
        std::lock_guard lock(g_openerMutex);
        opener = g_opener;
    }
    const bool opened = opener ? opener(url) : QDesktopServices::openUrl(url);
    if (!opened)
        GXLOG("The web page %@ cannot be opened", PTServiceCall::describe(url));
    return opened;
}

PTDesktopOpener::Opener PTDesktopOpener::setOpener(Opener opener)
{
    std::lock_guard lock(g_openerMutex);
    // The swap leaves the previous opener in the parameter; an empty one means the desktop's, so
    // passing the result back later restores either.
    std::swap(g_opener, opener);
    return opener;
}
