#pragma once

#include <QPointer>
#include <QString>

class QLabel;
class QWidget;

namespace quorvic {

// What a window shows while a long read runs for it, and how to stop it.
inline const QString kReadingNoticeText =
    QStringLiteral("자료를 읽는 중입니다...\n그만두려면 Esc 키를 누르십시오.");

// A note laid over a window for the life of the object, while a long read
// (data/long_read) fills what the window is about to print or send: the
// window keeps painting under it, and the user learns why his clicks wait
// and how to stop the read. Gone with the object, or with the window.
class ReadingNotice
{
public:
    explicit ReadingNotice(QWidget *over, const QString &text = kReadingNoticeText);
    ~ReadingNotice();
    ReadingNotice(const ReadingNotice &) = delete;
    ReadingNotice &operator=(const ReadingNotice &) = delete;

private:
    QPointer<QLabel> m_label;
};

} // namespace quorvic
