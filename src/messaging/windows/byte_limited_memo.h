#pragma once

#include <QPlainTextEdit>

namespace quorvic {

// A memo whose text the user cannot type or paste beyond a number of message
// bytes (windows-949, a line break counting 2). A paste is cut to what still
// fits; a key whose character doesn't fit is refused. Text put in by the
// program (setPlainText) is not limited, so a longer sample still shows.
class ByteLimitedMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit ByteLimitedMemo(QWidget *parent = nullptr);

    // 0: no limit.
    void setMaxBytes(int bytes) { m_maxBytes = bytes; }
    int maxBytes() const { return m_maxBytes; }
    // The text's length in message bytes.
    int byteLength() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    // Bytes still free once the selection is replaced (large without a limit).
    int room() const;

    int m_maxBytes = 0;
};

} // namespace quorvic
