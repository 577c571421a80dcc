#pragma once

#include <QString>

namespace quorvic {

// Which page the browser view opens (set by its opener before it shows).
enum class BrowserPageKind { Homepage = 2, HomeLink = 3 };

// The address the view opens when it first shows: addresses of fewer than
// 6 characters open an empty page.
QString browser_start_address(const QString &pageAddress);

// The address a navigation actually goes to: fewer than 7 characters open
// an empty page ("mailto:" is just long enough).
QString browser_navigate_address(const QString &address);

// Whether the Go button keeps a typed address in the address box's list
// (Enter keeps every address, whatever its length).
bool browser_go_keeps_in_history(const QString &address);

// Which parts of the view's toolbar show for a page kind and the show_url
// switch of the browser links.
struct BrowserBars
{
    bool homeButton = false; // sbHome
    bool menu = false;       // pnMenu
    bool pageButtons = false; // pnGopage
    bool addressBar = false; // pnUrl
};
BrowserBars browser_bars(BrowserPageKind kind, int showUrl);

} // namespace quorvic
