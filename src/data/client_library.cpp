#include "data/client_library.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QUuid>
#include <QVariant>

#include <dlfcn.h>
#include <link.h>

#include <vector>

namespace quorvic {

namespace {

// Takes every call from `handle`: a dlopen handle's look-up goes through the
// object and the libraries it needs, in the order the loader bound them, so
// the driver's handle gives the very functions the driver calls.
bool take_all(void *handle, ClientLibrary &c)
{
    // Tests stand for a library without some of the calls by naming them.
    static const QList<QByteArray> hidden = qgetenv("QUORVIC_TEST_CLIENT_CALLS_MISSING").split(',');
    auto take = [handle](const char *name, auto &call) {
        call = hidden.contains(QByteArray(name))
                   ? nullptr
                   : reinterpret_cast<std::remove_reference_t<decltype(call)>>(::dlsym(handle, name));
    };
    take("mysql_real_query", c.realQuery);
    take("mysql_use_result", c.useResult);
    take("mysql_field_count", c.fieldCount);
    take("mysql_num_fields", c.numFields);
    take("mysql_fetch_row", c.fetchRow);
    take("mysql_fetch_lengths", c.fetchLengths);
    take("mysql_free_result", c.freeResult);
    take("mysql_errno", c.errorNumber);
    take("mysql_error", c.errorText);
    take("mysql_get_socket", c.getSocket);
    if (!c.found()) {
        c = ClientLibrary();
        return false;
    }
    Dl_info info = {};
    if (::dladdr(reinterpret_cast<void *>(c.errorNumber), &info) && info.dli_fname)
        c.file = QString::fromLocal8Bit(info.dli_fname);
    return true;
}

// Takes the calls through the loaded object named `file` (NOLOAD: nothing is
// loaded for this).
bool take_through(const char *file, ClientLibrary &c)
{
    void *handle = ::dlopen(file, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return false;
    const bool ok = take_all(handle, c);
    ::dlclose(handle);
    return ok;
}

// The file of the object that holds the driver's code.
QByteArray driver_file(const QSqlDriver *driver)
{
    if (!driver)
        return {};
    // The first word of a polymorphic object points into its class's
    // virtual table, which lies in the object that defines the class: the
    // driver plugin.
    const void *table = *reinterpret_cast<void *const *>(driver);
    Dl_info info = {};
    if (!::dladdr(table, &info) || !info.dli_fname)
        return {};
    return QByteArray(info.dli_fname);
}

// A library without the socket's call (MySQL's own client library has
// none) is used all the same; what needs the socket does without it, and
// the log says so once.
const ClientLibrary &said(const ClientLibrary &c)
{
    if (!c.getSocket)
        qWarning("the database client library %s has no mysql_get_socket: a link's socket is not seen (a link "
                 "the server closed is found by its next statement, and a stopped statement is ended on the "
                 "server alone)",
                 qPrintable(c.file));
    return c;
}

ClientLibrary find_client_library()
{
    // Tests stand for a client library whose calls can't be found.
    if (qEnvironmentVariableIsSet("QUORVIC_TEST_NO_CLIENT_LIBRARY"))
        return ClientLibrary();
    ClientLibrary c;
    QByteArray driver;
    {
        const QString probe = QStringLiteral("quorvic_client_library_") + QUuid::createUuid().toString(QUuid::Id128);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), probe);
            driver = driver_file(db.driver());
        }
        QSqlDatabase::removeDatabase(probe);
    }
    if (!driver.isEmpty() && take_through(driver.constData(), c))
        return said(c);
    // Not through the driver's own object (a driver built into a library of
    // other things): the first loaded object that reaches all the calls.
    std::vector<QByteArray> loaded;
    ::dl_iterate_phdr(
        [](struct dl_phdr_info *info, size_t, void *data) {
            if (info->dlpi_name && info->dlpi_name[0])
                static_cast<std::vector<QByteArray> *>(data)->emplace_back(info->dlpi_name);
            return 0;
        },
        &loaded);
    for (const QByteArray &file : loaded) {
        if (take_through(file.constData(), c))
            return said(c);
    }
    return ClientLibrary();
}

} // namespace

const ClientLibrary &client_library()
{
    static const ClientLibrary library = find_client_library();
    return library;
}

void *client_handle(const QSqlDatabase &db)
{
    if (!db.isValid() || !db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    // The driver's handle type, by its typedef or by its struct's name.
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "MYSQL*") != 0 && qstrcmp(handle.typeName(), "st_mysql*") != 0))
        return nullptr;
    return *static_cast<void *const *>(handle.constData());
}

QString client_library_missing_text()
{
    return QStringLiteral("데이터베이스 연결 프로그램(클라이언트 라이브러리)의 기능을 찾지 못했습니다.\n"
                          "이대로는 연결이 끊겨 중간에 잘린 조회 결과를 정상 결과로 잘못 보여 줄 수 있어 "
                          "프로그램을 시작하지 않습니다.\n"
                          "MariaDB 클라이언트 라이브러리와 Qt MySQL 드라이버가 제대로 설치되어 있는지 확인해 주세요.");
}

} // namespace quorvic
