#pragma once

#include "base/clock.h"
#include "data/data_module.h"
#include "messaging/auto_message.h"
#include "telephony/devices/device_frames.h"
#include "telephony/incoming_call.h"
#include "telephony/main_telephony.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QList>
#include <QWidget>

namespace qtest {

// The numbers the ring's automatic message goes to, collected here instead
// of sent, until the tap is taken off (AutoMessageQueue::setTap({})).
inline void collect_ring_messages(QStringList &numbers)
{
    quorvic::AutoMessageQueue::setTap(
        [&numbers](quorvic::AutoMoment moment, const quorvic::MessagingSettings &, const QString &number) {
            if (moment == quorvic::AutoMoment::Ring)
                numbers << number;
        });
}

// A member list as the telephony sees it: while one is open, callers get
// their pop-ups. It does nothing with what it is asked.
class MemberListStub : public QWidget, public quorvic::MemberListSink
{
public:
    bool openMemberBySummary(const quorvic::MemberSummary &) override { return true; }
    void appendUnknownCaller(const quorvic::CallRecord &, const quorvic::MemberSummary &) override {}
    void findByPhone(const QString &) override {}
    void openMemberByOid(const QString &) override {}
};

// What the caller panel and the pop-ups were given, in order, and what the
// user was told of the call's row.
class RecordingCallView : public quorvic::IncomingCallView
{
public:
    QStringList shown;     // "number|name" per showCallOnMain
    QStringList notLogged; // reasons
    QStringList kept;      // what the user was told of calls kept
    QElapsedTimer clock;   // started by the test: when the caller first showed
    qint64 firstShownMs = -1;

    void showCallOnMain(const quorvic::CallRecord &record) override
    {
        if (firstShownMs < 0)
            firstShownMs = clock.elapsed();
        shown << record.TELNO + QLatin1Char('|') + record.NAME;
    }
    void addRecentCall(int, const QString &) override {}
    void playSound(const QString &, quorvic::SoundUse) override {}
    bool trayActive() const override { return false; }
    void showMemberPopup(const QString &, const QString &, const QString &, const quorvic::MemberSummary &,
                         const QStringList &) override
    {
    }
    void showUnknownCallerPopup(const QString &, const QString &, const QString &,
                                const quorvic::MemberSummary &) override
    {
    }
    void showMiniPopup(const quorvic::MemberSummary &, const quorvic::CallRecord &) override {}
    void reportCallNotLogged(const QString &, const QString &reason) override { notLogged << reason; }
    void reportCallKept(const QString &, const QString &text) override { kept << text; }
};

// A ring of the serial caller-ID box: its 'I' frame as the box reader
// builds it, through the device's gate (the box's acknowledgement left out);
// returns as the handling does, no event handled.
inline void ring(quorvic::MainTelephony &telephony, const QString &number)
{
    const QByteArray cut = QByteArray(1, quorvic::kStx) + "1I" + number.toLatin1().leftJustified(18, ' ')
                           + QByteArray(1, quorvic::kEtx);
    quorvic::DeviceEventFrame frame = quorvic::build_event_frame(cut, quorvic::Clock::now());
    telephony.handleIncoming(frame, nullptr, nullptr);
}

// The visible top-level windows with this objectName (the pop-ups).
inline QList<QWidget *> visible_windows(const char *name)
{
    QList<QWidget *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible())
            out << w;
    return out;
}

// The text of the label `name` in `w`, "<none>" when there is none.
inline QString text_of(QWidget *w, const char *name)
{
    auto *l = w ? w->findChild<QLabel *>(QLatin1String(name)) : nullptr;
    return l ? l->text() : QStringLiteral("<none>");
}

// Closes the caller pop-ups and toasts ("frmCti..." windows) and deletes
// them at once, so that none is left for the next case.
inline void close_caller_popups()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName().startsWith(QLatin1String("frmCti")))
            w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Which of the recording indicator labRec and the buttons sbRecord and
// sbStop a window shows, as "101" (shown where its parent is).
inline QString record_controls_shown(QWidget *w)
{
    QString s;
    for (const char *name : {"labRec", "sbRecord", "sbStop"}) {
        QWidget *c = w->findChild<QWidget *>(QLatin1String(name));
        s += c && c->isVisibleTo(c->parentWidget()) ? QLatin1Char('1') : QLatin1Char('0');
    }
    return s;
}

} // namespace qtest
