/*
 * Plays a line script of events and answers for a simulated control, and logs the calls made to
 * it. A line is "answer", which sets a reply; "wait MS"; "after METHOD", which holds until that
 * method is called; or any other word, which is emitted as an event with the rest unescaped to
 * bytes. `play` advances a cursor, emitting one event per single-shot timer tick. `m_busy` marks a
 * pending tick, `m_sleeping` a wait and `m_waitingFor` an after. `called` counts calls per method,
 * so a call made before its "after" line still satisfies it.
 */
#include "telephony/devices/control_script.h"

#include "base/codepage.h"

#include <QFile>
#include <QTimer>

namespace quorvic {

namespace {

int hex_digit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

QString quoted(const QString &arg)
{
    QString a = arg;
    // Backslashes are doubled before quotes are escaped. In the other order, the backslash added
    // for each quote would be doubled too.
    a.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    a.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + a + QLatin1Char('"');
}

} // namespace

ControlScript::ControlScript(QObject *parent)
    : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Both flags are cleared before `play`, so a new wait, after or event can set them again.
        m_busy = false;
        m_sleeping = false;
        play();
    });
}

QByteArray ControlScript::unescape(const QString &text)
{
    QByteArray out;
    QString plain;
    auto flush = [&] {
        out += to_cp949(plain);
        plain.clear();
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar n = text.at(i + 1);
            if (n == QLatin1Char('\\')) {
                plain += n;
                ++i;
                continue;
            }
            // \x needs two hex digits after it; "\x4" or "\xZZ" stay as literal text.
            if ((n == QLatin1Char('x') || n == QLatin1Char('X')) && i + 3 < text.size()
                && hex_digit(text.at(i + 2)) >= 0 && hex_digit(text.at(i + 3)) >= 0) {
                flush();
                // Worked: "ab\x1Fc" gives the cp949 bytes of "ab", then the single byte 1*16+15 =
                // 31, then "c". Plain text is flushed first, so the byte order follows the text.
                out += char(hex_digit(text.at(i + 2)) * 16 + hex_digit(text.at(i + 3)));
                i += 3;
                continue;
            }
        }
        plain += c;
    }
    flush();
    return out;
}

void ControlScript::load(const QString &scriptPath, const QString &logPath)
{
    m_logPath = logPath;
    QFile f(scriptPath);
    // A missing or unreadable script leaves nothing to play but still sets the log path.
    if (!scriptPath.isEmpty() && f.open(QIODevice::ReadOnly))
        append(QString::fromUtf8(f.readAll()));
}

void ControlScript::append(const QString &text)
{
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1Char('#')))
            continue;
        m_lines << line.trimmed();
    }
    applyHeadAnswers();
    // Playing starts only when no tick is pending and no "after" is holding, so appending during
    // play does not schedule twice.
    if (!m_busy && m_waitingFor.isEmpty())
        schedule(0);
}

void ControlScript::applyHeadAnswers()
{
    // Answers next in line are in force at once, unless a wait or a call
    // to wait for stands before them.
    while (!m_sleeping && m_waitingFor.isEmpty() && m_pos < m_lines.size()
           && m_lines.at(m_pos).startsWith(QLatin1String("answer ")))
        applyAnswer(m_lines.at(m_pos++).mid(7));
}

bool ControlScript::applyAnswer(const QString &rest)
{
    const QStringList parts = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Two words key the reply by method. Three or more key it by method and first argument, and
    // words past the third are ignored.
    if (parts.size() == 2)
        m_answers.insert(parts.at(0), parts.at(1));
    else if (parts.size() >= 3)
        m_answers.insert(parts.at(0) + QLatin1Char(' ') + parts.at(1), parts.at(2));
    else
        return false;
    return true;
}

void ControlScript::schedule(int ms)
{
    m_busy = true;
    m_timer->start(qMax(0, ms));
}

void ControlScript::play()
{
    while (m_pos < m_lines.size()) {
        const QString line = m_lines.at(m_pos);
        const int blank = line.indexOf(QLatin1Char(' '));
        const QString word = blank < 0 ? line : line.left(blank);
        const QString rest = blank < 0 ? QString() : line.mid(blank + 1);
        if (word == QLatin1String("answer")) {
            ++m_pos;
            applyAnswer(rest);
            continue;
        }
        if (word == QLatin1String("wait")) {
            ++m_pos;
            // Non-numeric or negative waits become 0 ms, through `toInt` and the clamp in
            // `schedule`.
            schedule(rest.trimmed().toInt());
            m_sleeping = true;
            return;
        }
        if (word == QLatin1String("after")) {
            const QString method = rest.trimmed();
            // A call counted earlier is consumed here. Otherwise play stops until `called` sees
            // this method.
            if (m_pendingCalls.value(method) > 0) {
                m_pendingCalls[method] -= 1;
                m_waitingFor.clear();
                ++m_pos;
                continue;
            }
            m_waitingFor = method;
            return;
        }
        ++m_pos;
        // One event per turn of the event loop.
        schedule(0);
        emit event(word, unescape(rest));
        return;
    }
}

void ControlScript::called(const QString &method, const QStringList &args, const QList<int> &secret)
{
    QStringList shown;
    for (int i = 0; i < args.size(); ++i)
        shown << (secret.contains(i) ? QStringLiteral("\"***\"") : quoted(args.at(i)));
    const QString line = method + QLatin1Char('(') + shown.join(QStringLiteral(", ")) + QLatin1Char(')');
    m_log << line;
    if (!m_logPath.isEmpty()) {
        QFile f(m_logPath);
        if (f.open(QIODevice::Append)) {
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            f.write(line.toUtf8() + '\n');
        }
    }
    m_pendingCalls[method] += 1;
    if (m_waitingFor == method && !m_busy)
        schedule(0); // resumes on the event loop, after the call returns
}

std::optional<QString> ControlScript::answer(const QString &method, const QString &firstArg) const
{
    const auto specific = m_answers.constFind(method + QLatin1Char(' ') + firstArg);
    // The per-argument reply wins only when the first argument is non-empty. Otherwise the
    // method-wide reply is used, and failing that, nullopt.
    if (!firstArg.isEmpty() && specific != m_answers.constEnd())
        return specific.value();
    const auto any = m_answers.constFind(method);
    if (any != m_answers.constEnd())
        return any.value();
    return std::nullopt;
}

} // namespace quorvic
