#pragma once

#include <QString>

namespace quorvic {

// Pages of the web-browser view, from system/browse.ini (only ever read).
struct BrowserLinks
{
    int show_url = 0;                                // [SHOW_MODE]
    QString www_home = QStringLiteral("about:blank"); // [WEB_LINK], 120
    QString current_page;                            // no key: set by the view
    QString www_notice;                              // 120
    QString www_upgradeinfo;                         // 120
    QString www_db_not_connect;                      // 120
};

QString browse_ini_path();
// Default addresses of the vendor's pages (host to be configured).
QString default_notice_page();
QString default_upgradeinfo_page();
QString default_db_not_connect_page();

// Reads show_url and the four pages; the current page is left as it was.
void load_browser_links(BrowserLinks &links);

} // namespace quorvic
