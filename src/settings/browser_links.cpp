/*
 * Supplies the page addresses of the web-browser view from browse.ini in the system folder;
 * nothing here writes that file. Each page key falls back to a fixed address when missing, and the
 * home page falls back to about:blank. read_text cuts every text to 120.
 */
#include "settings/browser_links.h"

#include "base/profile_file.h"
#include "settings/settings_io.h"
#include "platform/program_folder.h"

namespace quorvic {

using namespace settings_io;

namespace {
const QString kVendor = QStringLiteral("https://www.quorvic.example");
const QString kWeb = QStringLiteral("WEB_LINK");
} // namespace

QString browse_ini_path()
{
    return system_path(QStringLiteral("browse.ini"));
}

QString default_notice_page()
{
    return kVendor + QStringLiteral("/etc_html/notice/ledgerline/notice.html");
}

QString default_upgradeinfo_page()
{
    return kVendor + QStringLiteral("/etc_html/upgrade_history/ledgerline/upgrade_history.html");
}

QString default_db_not_connect_page()
{
    return kVendor + QStringLiteral("/etc_html/db_not_connect/db_not_connect.html");
}

void load_browser_links(BrowserLinks &l)
{
    const ProfileFile f(browse_ini_path());
    // show_url is read from [SHOW_MODE], not from [WEB_LINK] where the page keys are.
    l.show_url = f.readInt("SHOW_MODE", "show_url", 0);
    l.www_home = read_text(f, kWeb, "www_home", QStringLiteral("about:blank"), 120);
    l.www_notice = read_text(f, kWeb, "www_notice", default_notice_page(), 120);
    l.www_upgradeinfo = read_text(f, kWeb, "www_upgradeinfo", default_upgradeinfo_page(), 120);
    l.www_db_not_connect = read_text(f, kWeb, "www_db_not_connect", default_db_not_connect_page(), 120);
}

} // namespace quorvic
