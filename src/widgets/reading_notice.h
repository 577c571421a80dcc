#pragma once

#include "data/long_read.h"

#include <QPointer>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace quorvic {

// What a window shows while a long read runs for it, and how to stop it.
inline const QString kReadingNoticeText =
    QStringLiteral("자료를 읽는 중입니다...\n그만두려면 Esc 키를 눌러 주세요.");

// A note laid over a window (or over the widget itself, `overWindow` false)
// for the life of the object, while a long read (data/long_read) fills what
// the window is about to show, print or send: the window keeps painting
// under it, and the user learns why his clicks wait and how to stop the
// read, by Esc or by the note's button, which stops the reads of `stops`.
// Gone with the object, or with the window.
class ReadingNotice
{
public:
    explicit ReadingNotice(QWidget *over, const QString &text = kReadingNoticeText, bool overWindow = true,
                           QWidget *stops = nullptr);
    ~ReadingNotice();
    ReadingNotice(const ReadingNotice &) = delete;
    ReadingNotice &operator=(const ReadingNotice &) = delete;

private:
    QPointer<QLabel> m_label;
    QPointer<QPushButton> m_stop;
};

// Starts a long read for request.owner with the note over it until the
// outcome comes (over its window when the read holds the window, else over
// the owner); `finish` is called once the note is gone.
void start_read_with_notice(const long_read::Request &request, const long_read::Work &work,
                            const long_read::Finish &finish);

} // namespace quorvic
