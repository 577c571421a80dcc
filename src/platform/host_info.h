#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

class QObject;

#include <functional>

namespace quorvic {

// The host-name lookup used below. Tests set one of their own, so that no
// name is ever sent to a name server; an empty function restores the system
// resolver (QHostInfo).
using HostResolver = std::function<QList<QHostAddress>(const QString &name)>;
void set_host_resolver(HostResolver resolver);

// The leading part of the text (up to the first blank, "\" or "/", and at
// most max_chars characters, never more than 39): when it begins with an
// ASCII letter it is looked up and its first IPv4 address returned in dotted
// form; otherwise, or when the name does not resolve, the part unchanged.
QString resolve_host(const QString &text, int max_chars = 39);

// The leading part of the text that resolve_host works on, and whether it
// is a name that resolve_host would look up (it begins with an ASCII letter).
QString host_part(const QString &text, int max_chars = 39);
bool is_host_name(const QString &part);

// The lookup of a name on a worker thread, so that a slow or absent name
// server never holds up the windows: done gets the name's first IPv4
// address in dotted form (empty when it does not resolve) on the context's
// thread, and is never called once the context is gone.
void resolve_host_later(const QString &name, QObject *context, std::function<void(const QString &)> done);

// The workstation's IPv4 address in dotted form: the first IPv4 address of
// the local host name, or, when that is a loopback address (Debian maps the
// host name to 127.0.1.1), the first IPv4 address of an active network
// interface that isn't loopback; the loopback address when there is no other;
// empty when nothing is found.
QString local_ip_address();

} // namespace quorvic
