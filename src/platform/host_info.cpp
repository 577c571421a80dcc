/*
 * Turns host text into IPv4 addresses through a resolver that tests can replace; without one,
 * QHostInfo does the lookup. resolve_host cuts the leading part with host_part and looks it up
 * only when is_host_name accepts it, returning the part itself otherwise. resolve_host_later runs
 * the same lookup on a pool thread. The resolver is shared state behind a mutex and is copied out
 * before use, so no lookup holds the lock.
 */
#include "platform/host_info.h"

#include <QFutureWatcher>
#include <QHostInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkInterface>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvic {

namespace {

QMutex g_mutex;
HostResolver g_resolver;

QList<QHostAddress> lookup(const QString &name)
{
    // Copied so that a slow lookup runs without the mutex and set_host_resolver is not blocked
    // meanwhile.
    HostResolver resolver;
    {
        QMutexLocker lock(&g_mutex);
        resolver = g_resolver;
    }
    if (resolver)
        return resolver(name);
    const QHostInfo info = QHostInfo::fromName(name);
    // Any lookup error gives an empty list, which first_ipv4 turns into a null address for callers
    // to fall back on.
    if (info.error() != QHostInfo::NoError)
        return {};
    return info.addresses();
}

QHostAddress first_ipv4(const QList<QHostAddress> &addresses)
{
    for (const QHostAddress &a : addresses) {
        bool ok = false;
        a.toIPv4Address(&ok);
        // The protocol check keeps only native IPv4 entries, which excludes IPv4-mapped IPv6
        // addresses even when ok is set.
        if (ok && a.protocol() == QAbstractSocket::IPv4Protocol)
            return a;
    }
    return {};
}

bool is_ascii_letter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

} // namespace

void set_host_resolver(HostResolver resolver)
{
    QMutexLocker lock(&g_mutex);
    g_resolver = std::move(resolver);
}

QString host_part(const QString &text, int max_chars)
{
    // A negative limit gives an empty part, and 100 is cut to 39.
    const int limit = qBound(0, max_chars, 39);
    QString part;
    for (const QChar c : text) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\\') || c == QLatin1Char('/') || c.isNull())
            break;
        if (part.size() >= limit)
            break;
        part += c;
    }
    return part;
}

bool is_host_name(const QString &part)
{
    // A part that begins with a digit is taken as an address and is never looked up.
    return !part.isEmpty() && is_ascii_letter(part.at(0));
}

QString resolve_host(const QString &text, int max_chars)
{
    const QString part = host_part(text, max_chars);
    if (!is_host_name(part))
        return part;
    const QHostAddress a = first_ipv4(lookup(part));
    return a.isNull() ? part : a.toString();
}

void resolve_host_later(const QString &name, QObject *context, std::function<void(const QString &)> done)
{
    // The watcher lives with the context: when the context goes first, the
    // answer goes nowhere.
    auto *watcher = new QFutureWatcher<QString>(context);
    // With context as the receiver, the lambda runs on the context's thread, and deleting the
    // context also deletes the watcher, its child.
    QObject::connect(watcher, &QFutureWatcher<QString>::finished, context, [watcher, done = std::move(done)] {
        const QString address = watcher->result();
        // deleteLater, not delete, because this code runs inside the watcher's own signal.
        watcher->deleteLater();
        done(address);
    });
    // The name is looked up as given, without host_part.
    watcher->setFuture(QtConcurrent::run([name] {
        const QHostAddress a = first_ipv4(lookup(name));
        return a.isNull() ? QString() : a.toString();
    }));
}

QString local_ip_address()
{
    const QString name = QHostInfo::localHostName();
    QHostAddress found;
    if (!name.isEmpty())
        found = first_ipv4(lookup(name));
    // A loopback answer from the host name sends the search on to the interfaces.
    if (!found.isNull() && !found.isLoopback())
        return found.toString();
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning)
            || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            const QHostAddress a = entry.ip();
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
                return a.toString();
        }
    }
    // Reached only when no interface offers an address; found is then null or the loopback
    // address.
    return found.isNull() ? QString() : found.toString();
}

} // namespace quorvic
