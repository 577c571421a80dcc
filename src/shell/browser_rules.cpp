/*
 * Length rules and toolbar rules the browser view consults. Short addresses become about:blank,
 * and the page kind together with show_url decides which toolbar parts show.
 */
#include "shell/browser_rules.h"

namespace quorvic {

namespace {
const QString kBlank = QStringLiteral("about:blank");
}

QString browser_start_address(const QString &pageAddress)
{
    return pageAddress.size() >= 6 ? pageAddress : kBlank;
}

QString browser_navigate_address(const QString &address)
{
    return address.size() < 7 ? kBlank : address;
}

bool browser_go_keeps_in_history(const QString &address)
{
    return address.size() >= 7;
}

BrowserBars browser_bars(BrowserPageKind kind, int showUrl)
{
    BrowserBars bars;
    bars.menu = true;
    bars.pageButtons = true;
    if (kind == BrowserPageKind::Homepage) {
        bars.homeButton = false;
        bars.addressBar = false;
    } else {
        bars.homeButton = true;
        // Only a show_url of exactly 1 shows the address bar.
        bars.addressBar = showUrl == 1;
    }
    return bars;
}

} // namespace quorvic
