#pragma once

#include <QString>

class QSqlDatabase;

namespace quorvic {

// The calls of the database client library that the Qt driver loaded, taken
// from the library the driver itself resolves them from, whatever its file
// is named (it is never linked into the program). The driver reads a result
// whole and takes a result lost with its link for an empty one; these calls
// tell the two apart, and read rows one at a time off the link.
//
// mysql_get_socket is not exported by every client library (MySQL's own has
// none): without it the program does what needs the link's socket without
// it (see link_socket), and runs all the same.
struct ClientLibrary
{
    int (*realQuery)(void *mysql, const char *query, unsigned long length) = nullptr;
    void *(*useResult)(void *mysql) = nullptr;
    unsigned int (*fieldCount)(void *mysql) = nullptr;
    unsigned int (*numFields)(void *result) = nullptr;
    char **(*fetchRow)(void *result) = nullptr;
    unsigned long *(*fetchLengths)(void *result) = nullptr;
    void (*freeResult)(void *result) = nullptr;
    unsigned int (*errorNumber)(void *mysql) = nullptr;
    const char *(*errorText)(void *mysql) = nullptr;
    int (*getSocket)(void *mysql) = nullptr; // null where the library has none
    QString file; // the library's file, as the loader names it

    // The calls the program can't run without.
    bool found() const
    {
        return realQuery && useResult && fieldCount && numFields && fetchRow && fetchLengths && freeResult
               && errorNumber && errorText;
    }
};

// The client library of the program's database driver (QMYSQL), looked up
// once, on whichever thread asks first. Its calls are all null when the
// driver or the library can't be found. A library found without a call the
// program can do without is said once, in the program's log.
const ClientLibrary &client_library();

// The client library's handle of the open link of `db`; null when the link is
// not an open one of the MySQL driver.
void *client_handle(const QSqlDatabase &db);

// What the start tells the user when the client library's calls can't be
// found: the program can't tell a result cut off with its link from a
// complete one, and does not run.
QString client_library_missing_text();

} // namespace quorvic
