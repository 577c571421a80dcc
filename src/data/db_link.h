#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

namespace quorvic {

// Seconds a query may wait for the server to take or answer a packet before
// it fails (MYSQL_OPT_READ_TIMEOUT and MYSQL_OPT_WRITE_TIMEOUT): a stalled
// server gives an error within them instead of freezing the window.
inline constexpr int kDefaultQueryTimeout = 30;
// Seconds a connect may take (a server that can't be reached).
inline constexpr int kConnectTimeout = 10;

// The driver's connect options with these timeouts.
QString link_options(int queryTimeoutSeconds, int connectTimeoutSeconds = kConnectTimeout);

// True when the error says that the link to the server is gone or broken
// (the server went away, was restarted, closed an idle link, or stopped
// answering within the timeout), as opposed to a statement the server refused.
bool is_link_lost(const QSqlError &error);

// Makes sure `db` has a live link before a write: an open link is asked to
// answer ("DO 1"); one found dead (it fails at once) is closed and opened
// again with the same parameters, and a closed one is opened. A server that answered nothing
// within the timeout is not asked again now (that would only wait once more):
// false, with the reason in *error.
bool keep_link_alive(QSqlDatabase &db, QSqlError *error = nullptr);

// The program's words for an error of a lost or stalled link (empty for
// other errors).
QString link_lost_text(const QSqlError &error);

} // namespace quorvic
