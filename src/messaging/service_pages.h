#pragma once

#include "messaging/messaging_settings.h"

#include <QString>
#include <QStringList>

namespace quorvic {

// The messaging services' web pages and the document viewer that shows them.
// The viewer is a sibling program started with an argument list; no text of
// the settings can reach a shell or change an address beyond its own value
// (ids and codes enter addresses percent-encoded).

// The program maker's pages.
inline constexpr const char *kWrittenFormPath = "/download/sms_written.html";
inline constexpr const char *kSuremResultPath = "/etc_html/surem_result/surem_result.htm";
inline constexpr const char *kSuremFindIdPath = "/etc_html/surem_result/user_idpwd_find.htm";
// The Surem service's pages.
inline constexpr const char *kSuremCancelPath = "/report/login/login.asp";

// "<host><path>" with the host's trailing slashes dropped.
QString page_on_host(const QString &host, const QString &path);

// URL_XROSHOT_REGIST with "?bcode=<partner code>" ("&" when the address
// already has a query).
QString xroshot_regist_address(const MessagingSettings &settings);
// The Surem host's "/client/<dealer>/regist.asp".
QString surem_member_address(const MessagingSettings &settings);
// The Surem host's "/client/<dealer>/cash.asp?usercode=<XID_SUREM>".
QString surem_charge_address(const MessagingSettings &settings);
// The maker's result page for the dealer, XID_SUREM and "MMS" for a long
// message kind (1), else "SMS".
QString surem_result_address(const MessagingSettings &settings, int messageKind);
QString surem_cancel_address(const MessagingSettings &settings);
QString surem_find_id_address(const MessagingSettings &settings);
QString written_form_address(const MessagingSettings &settings);

// The viewer's arguments for an Xroshot page: "url:", "code:", "userid:",
// "userpwd:", "username:", "domain:", "telid:" and "login:" with their values.
// The password argument stays empty: the viewer, a program of this
// installation, takes the account from smsclient.ini itself, so the password
// never appears in a process list.
QStringList xroshot_viewer_arguments(const MessagingSettings &settings, const QString &url, bool login);

// The message of a successful balance query. A price of 0 counts 0 messages
// of that kind.
QString balance_message(qint64 balance, int smsPrice, int lmsPrice, int mmsPrice);

// Starts the document viewer of the program folder with the arguments and
// returns at once; false when it isn't there or didn't start (the callers
// then do nothing more: a page that can't be shown is simply not shown).
bool start_page_viewer(const QStringList &arguments);

} // namespace quorvic
