#include "platform/host_info.h"

#include <QHostInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkInterface>

namespace quorvic {

namespace {

QMutex g_mutex;
HostResolver g_resolver;

QList<QHostAddress> lookup(const QString &name)
{
    HostResolver resolver;
    {
        QMutexLocker lock(&g_mutex);
        resolver = g_resolver;
    }
    if (resolver)
        return resolver(name);
    const QHostInfo info = QHostInfo::fromName(name);
    if (info.error() != QHostInfo::NoError)
        return {};
    return info.addresses();
}

QHostAddress first_ipv4(const QList<QHostAddress> &addresses)
{
    for (const QHostAddress &a : addresses) {
        bool ok = false;
        a.toIPv4Address(&ok);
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

QString resolve_host(const QString &text, int max_chars)
{
    const int limit = qBound(0, max_chars, 39);
    QString part;
    for (const QChar c : text) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\\') || c == QLatin1Char('/') || c.isNull())
            break;
        if (part.size() >= limit)
            break;
        part += c;
    }
    if (part.isEmpty() || !is_ascii_letter(part.at(0)))
        return part;
    const QHostAddress a = first_ipv4(lookup(part));
    return a.isNull() ? part : a.toString();
}

QString local_ip_address()
{
    const QString name = QHostInfo::localHostName();
    QHostAddress found;
    if (!name.isEmpty())
        found = first_ipv4(lookup(name));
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
    return found.isNull() ? QString() : found.toString();
}

} // namespace quorvic
