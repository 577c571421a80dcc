#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;

namespace quorvic {

// "자료전송중 ...": the progress window of every send, shown without being
// modal at the bottom right corner of the screen's work area. The engines
// write what is sent (lab), to whom (labState), the current recipient
// (labSendname) and the gauge (pbIng).
//
// While the send runs the window doesn't go: its close box and Esc ask
// whether to stop the send, and Yes marks the stop, which the engine takes
// before its next library call (and ends the send within seconds if that
// call doesn't return); so does the program's close (SendActivity's
// stopAll), without asking. The engine ends it with finish(); a window that
// asks its question then is freed only once the question has returned.
class SendProgress : public QDialog
{
    Q_OBJECT
public:
    explicit SendProgress(QWidget *parent = nullptr);

    QLabel *lab() const { return m_lab; }
    QLabel *labState() const { return m_labState; }
    QLabel *labSendname() const { return m_labSendname; }
    QLabel *labCallback() const { return m_labCallback; }
    QProgressBar *pbIng() const { return m_pbIng; }

    // Its right and bottom edges on those of the work area.
    void placeAtBottomRight();

    // The user asked to stop the send.
    bool stopRequested() const { return m_stopRequested; }
    // The stop asked for without a question (the composer's own close,
    // which asked already): shown, and stopAsked() once.
    void markStop();
    // The send has ended: the window closes like any other; a stop question
    // still open goes unanswered.
    void finish();
    // The stop question is open: it runs on this window's stack.
    bool isAsking() const { return m_asking; }
    // Freed once the open question has returned.
    void deleteAfterQuestion() { m_deleteAfterQuestion = true; }

signals:
    // The stop was asked for (once).
    void stopAsked();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void askToStop();

    QLabel *m_lab = nullptr;
    QLabel *m_labState = nullptr;
    QLabel *m_labSendname = nullptr;
    QLabel *m_labCallback = nullptr;
    QProgressBar *m_pbIng = nullptr;
    bool m_running = true;
    bool m_asking = false;
    bool m_stopRequested = false;
    bool m_deleteAfterQuestion = false;
};

// The progress window of one running send, held by its engine: made and
// shown with the caption and the gauge's maximum, freed when the engine's
// hold ends. Writing to it is safe whatever became of the window meanwhile.
class SendProgressHold
{
public:
    SendProgressHold(QWidget *owner, const QString &caption, int maximum);
    ~SendProgressHold();
    SendProgressHold(const SendProgressHold &) = delete;
    SendProgressHold &operator=(const SendProgressHold &) = delete;

    void setState(const QString &text);
    void setRecipientLine(const QString &text);
    void setValue(int value);
    bool stopRequested() const;
    // The stop, asked for by the window's owner.
    void stop();
    // The window, while it is there.
    SendProgress *window() const { return m_window.data(); }

private:
    QPointer<SendProgress> m_window;
};

} // namespace quorvic
