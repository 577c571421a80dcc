#pragma once

#include <QString>

namespace quorvic {

// The kind of an outgoing text message.
enum MessageKind : int {
    ShortMessageKind = 0,   // at most 90 bytes of text, no picture
    LongMessageKind = 1,    // longer text, or (composer) a message with a picture
    PictureMessageKind = 2, // a message with a picture (automatic messages)
};

// The message being sent. The composer owns one and clears it at every
// press of a send button; its counters describe the last send until the next.
struct OutgoingMessage
{
    int kind = ShortMessageKind;
    int partCount = 0; // 1 once prepared; prices, totals and loops are multiplied by it
    int lastResultCode = 0;
    QString lastResultText;
    int requests = 0;
    int responses = 0;
    int successes = 0;
    int failures = 0;
    int done = 0;
    QString callbackDigits;
    QString text;
    QString title;
    QString picturePath;
    qint64 pictureSize = 0;
};

// The short message limit in bytes of the Korean code page.
inline constexpr int kShortMessageBytes = 90;

} // namespace quorvic
