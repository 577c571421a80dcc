#pragma once

// Shared by the messaging stand-in libraries. A stand-in lives in a folder
// of its own (the test's program folder); beside it:
//   <service>_standin.json  the script: what the service answers (read at
//                           every call, so a test may change it between calls)
//   <service>_standin.log   the journal: one JSON object per line per call,
//                           with the decoded arguments, byte lengths and sizes
//                           of the files they name

#include <QJsonObject>
#include <QString>

#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace standin {

// The folder of this stand-in library.
QString own_folder();
// The service's script; empty when there is none.
QJsonObject script(const char *service);
// Appends one line to the service's journal.
void record(const char *service, const QJsonObject &entry);

// Text from the wire: a NUL-terminated byte string in Windows code page 949,
// or a fixed field of `size` bytes (ends at its first zero).
QString from_cp949(const char *text, int size = -1);
int byte_length(const char *text, int size = -1);
QByteArray to_cp949(const QString &text);
// A UTF-16 string up to its terminator.
QString from_utf16(const char16_t *text);
// Size of the file, -1 when there is none.
qint64 file_size(const QString &path);
// Waits the script's `key` ("delay_ms": the service's own slowness), after a
// line in "standin_waiting.log" beside the library saying that it does. With
// "<key>_from": n in the script, only the calls of `fn` from the n-th on
// (counted in the service's journal) wait, and every other call answers at
// once. With "<key>_until": a file path, a call that waits does so until
// that file is there (the test's go-ahead), `key` milliseconds at most.
void delay(const QJsonObject &script, const char *service = nullptr, const char *fn = nullptr,
           const char *key = "delay_ms");
// Digits of the text.
QString digits(const QString &text);

// Marks one call into this library for its whole duration. A call that
// starts while another is still running gets overlapped() true: the program
// promised never to do that.
class CallScope
{
public:
    CallScope();
    ~CallScope();
    bool overlapped() const { return m_overlapped; }

private:
    bool m_overlapped;
};

} // namespace standin
