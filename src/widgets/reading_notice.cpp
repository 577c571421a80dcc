/*
 * Shows a boxed label, and optionally a stop button, centred over a window or widget for as long
 * as a ReadingNotice object lives. start_read_with_notice ties such a notice to a long read. It
 * creates the notice before long_read::start, and its finish callback destroys the notice before
 * the caller's own finish runs.
 */
#include "widgets/reading_notice.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <memory>

namespace quorvic {

ReadingNotice::ReadingNotice(QWidget *over, const QString &text, bool overWindow, QWidget *stops)
{
    // Without a host nothing is shown and both pointers stay null, so the destructor deletes
    // nothing.
    QWidget *host = over && overWindow ? over->window() : over;
    if (!host)
        return;
    auto *label = new QLabel(text, host);
    label->setObjectName(QStringLiteral("labReading"));
    label->setAlignment(Qt::AlignCenter);
    label->setFrameShape(QFrame::Box);
    label->setAutoFillBackground(true);
    label->setMargin(12);
    label->adjustSize();
    QPushButton *stop = nullptr;
    if (stops) {
        stop = new QPushButton(QStringLiteral("그만두기"), host);
        stop->setObjectName(QStringLiteral("bcmdStopReading"));
        stop->setAutoDefault(false);
        stop->setFocusPolicy(Qt::NoFocus);
        stop->adjustSize();
        // The held window's input reaches this button alone.
        stop->setProperty("quorvicLongReadStop", true);
        // The button holds a QPointer to stops, so a click after that widget is gone does nothing.
        QObject::connect(stop, &QPushButton::clicked, stop, [owner = QPointer<QWidget>(stops)] {
            if (owner)
                long_read::stop(owner);
        });
    }
    // Label and button are centred as one block with 6 pixels between them. With a host 400 high,
    // a label 60 high and a button 30 high: top = (400 - 96) / 2 = 152.
    const int height = label->height() + (stop ? stop->height() + 6 : 0);
    const int top = (host->height() - height) / 2;
    label->move((host->width() - label->width()) / 2, top);
    label->show();
    label->raise();
    m_label = label;
    if (stop) {
        stop->move((host->width() - stop->width()) / 2, top + label->height() + 6);
        stop->show();
        stop->raise();
        m_stop = stop;
    }
}

ReadingNotice::~ReadingNotice()
{
    // The QPointers turn null once the widgets went down with their window, and deleting null does
    // nothing.
    delete m_label.data();
    delete m_stop.data();
}

void start_read_with_notice(const long_read::Request &request, const long_read::Work &work,
                            const long_read::Finish &finish)
{
    // Held through a shared_ptr so that the finish callback, copied by value, can destroy the
    // notice; reset() removes the note before finish runs.
    auto notice = std::make_shared<std::unique_ptr<ReadingNotice>>(std::make_unique<ReadingNotice>(
        request.owner, kReadingNoticeText, request.hold == long_read::Hold::Window, request.owner));
    long_read::start(request, work, [notice, finish](long_read::Outcome outcome, const QSqlError &error) {
        notice->reset();
        if (finish)
            finish(outcome, error);
    });
}

} // namespace quorvic
