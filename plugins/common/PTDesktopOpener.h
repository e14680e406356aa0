#pragma once
// Opens web pages in the user's browser through the desktop's opener, for
// sign-in steps and links to a service's home page. Only http and https
// addresses are opened: an address a service or a setting supplies can never
// start a program or open a local file.
//
// Main thread (it talks to the desktop). The opener may be replaced from any
// thread; tests record the addresses instead of opening them.

#include <QUrl>

#include <functional>

class PTDesktopOpener {
public:
    using Opener = std::function<bool(const QUrl&)>;

    // True when the page was handed to the browser. Refusals and failures are
    // logged without the address's query (it may carry a sign-in ticket).
    static bool openURL(const QUrl& url);

    // Installs what opens the pages and returns the previous one; nullptr
    // restores the desktop's own.
    static Opener setOpener(Opener opener);
};
