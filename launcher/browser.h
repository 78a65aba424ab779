#pragma once
// Opening the makers' home page so that the launcher learns when no browser could show it.
#include <QObject>
#include <functional>
#include <memory>

namespace pelk {

// Until the returned object is destroyed, the http and https addresses given to the desktop's
// URL handler (QDesktopServices::openUrl) are opened through it, so that a failure the desktop
// reports only later, once its helper has looked for a browser, still reaches the player:
// `failed` then runs, in the event loop. nullptr where the desktop reports every failure at once
// (its openUrl returns false), which needs nothing installed. (browser_*.cpp: the way depends on
// the desktop.)
std::unique_ptr<QObject> watchBrowser(std::function<void()> failed);

}  // namespace pelk
