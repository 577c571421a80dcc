#include "standin_common.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QThread>

#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <mutex>

namespace standin {

QString own_folder()
{
    Dl_info info{};
    // dladdr on a function of this library gives the path of the shared library that holds it, not
    // the path of the program that loaded it.
    if (dladdr(reinterpret_cast<void *>(&own_folder), &info) == 0 || !info.dli_fname)
        return QString();
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
}

QJsonObject script(const char *service)
{
    QFile file(own_folder() + QStringLiteral("/%1_standin.json").arg(QLatin1String(service)));
    // A missing script, an unreadable one or text that is not a JSON object all give an empty
    // object, so the service answers with its defaults.
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object();
}

void record(const char *service, const QJsonObject &entry)
{
    // The static mutex keeps lines written by different threads from interleaving.
    static std::mutex lock;
    const std::lock_guard<std::mutex> guard(lock);
    QFile file(own_folder() + QStringLiteral("/%1_standin.log").arg(QLatin1String(service)));
    // The file is opened anew for each line and unbuffered, so the line is on disk when record
    // returns and a test reading the journal sees it at once.
    if (!file.open(QIODevice::Append | QIODevice::Unbuffered))
        return;
    file.write(QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n');
}

static QByteArray bytes_of(const char *text, int size)
{
    if (!text)
        return QByteArray();
    // A null pointer gives empty bytes. A fixed field stops at its first zero or at size bytes:
    // with size 5 and "02" followed by zeros, the result is 2 bytes.
    const size_t n = size < 0 ? std::strlen(text) : strnlen(text, size_t(size));
    return QByteArray(text, qsizetype(n));
}

QString from_cp949(const char *text, int size)
{
    QStringDecoder decoder("windows-949");
    return decoder.decode(bytes_of(text, size));
}

int byte_length(const char *text, int size)
{
    return int(bytes_of(text, size).size());
}

QByteArray to_cp949(const QString &text)
{
    QStringEncoder encoder("windows-949");
    return encoder.encode(text);
}

QString from_utf16(const char16_t *text)
{
    return text ? QString::fromUtf16(text) : QString();
}

qint64 file_size(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() ? info.size() : -1;
}

void delay(const QJsonObject &script, const char *service, const char *fn, const char *key)
{
    const QString name = QLatin1String(key);
    const int ms = script.value(name).toInt();
    if (ms <= 0)
        return;
    if (const QJsonValue from = script.value(name + QStringLiteral("_from")); !from.isUndefined()) {
        if (!service || !fn)
            return;
        QFile journal(own_folder() + QStringLiteral("/%1_standin.log").arg(QLatin1String(service)));
        int earlier = 0;
        if (journal.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : journal.readAll().split('\n'))
                if (!line.isEmpty()
                    && QJsonDocument::fromJson(line).object().value(QStringLiteral("fn")).toString()
                           == QLatin1String(fn))
                    ++earlier;
        }
        // The current call is not in the journal yet, so earlier + 1 is its own number. With
        // "delay_ms_from": 3, the first two SMSSend calls (earlier 0 and 1) answer at once and the
        // third one waits.
        if (earlier + 1 < from.toInt())
            return;
    }
    // A line before each wait, so that a test knows a call is under way.
    QFile waiting(own_folder() + QStringLiteral("/standin_waiting.log"));
    if (waiting.open(QIODevice::Append))
        waiting.write(QByteArray::number(ms) + '\n');
    waiting.close();
    const QString until = script.value(name + QStringLiteral("_until")).toString();
    if (until.isEmpty()) {
        QThread::msleep(ulong(ms));
        return;
    }
    QElapsedTimer waited;
    waited.start();
    // Polls every 10 ms until the go-ahead file exists or ms have passed, so the wait can run
    // slightly past ms.
    while (!QFileInfo::exists(until) && waited.elapsed() < ms)
        QThread::msleep(10);
}

QString digits(const QString &text)
{
    QString out;
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9')
            out += c;
    return out;
}

// Each stand-in library has its own copy of this counter.
static std::atomic<int> g_inFlight{0};

// fetch_add returns the count from before this call, so a value above 0 means another call is
// still in flight. The destructor takes the count back down.
CallScope::CallScope() : m_overlapped(g_inFlight.fetch_add(1) > 0) {}

CallScope::~CallScope()
{
    g_inFlight.fetch_sub(1);
}

} // namespace standin
