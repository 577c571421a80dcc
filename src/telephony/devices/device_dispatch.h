#pragma once

#include "telephony/call_record.h"
#include "telephony/devices/device_frames.h"
#include "telephony/line_status.h"

#include <QObject>

#include <functional>

class QWidget;

namespace quorvic {

class CallLog;
class CallerIdSerialPort;
struct CtiSettings;
struct ExchangeCallEvent;

// The dispatch of the caller-ID boxes' events by command letter, the
// commands sent to the boxes, the gate every incoming call passes and the
// hook transitions that end calls. It works on the data module's records
// (settings, current and dial-target call, line status) by reference; what
// it shows goes out through signals, so the windows stay thin.
class DeviceDispatcher : public QObject
{
Q_OBJECT
public:
    // The incoming-call handling after the gate (caller lookup, log row,
    // pop-ups, automatic message). An exception it throws is swallowed.
    using IncomingCallHandler =
        std::function<void(DeviceEventFrame &frame, CallerInfoFrame *info, const ExchangeCallEvent *pbx)>;
    // Writes the call log in the logged-in user's name (mode as CallLog).
    using CallLogWriter = std::function<void(CallRecord &record, int mode)>;
    using StatusUpdater = std::function<void(const QString &oid, const QString &cidoid, const QString &gubun)>;

    DeviceDispatcher(CtiSettings &settings, CallRecord &current, CallRecord &dialTarget, LineMonitor &lines,
                     QObject *parent = nullptr);

    // The two box ports: comPort (the caller-ID box) and comPort_out (the
    // dialling box). Frames cut on them are dispatched here.
    void attachPorts(CallerIdSerialPort *in, CallerIdSerialPort *out);
    void setIncomingCallHandler(IncomingCallHandler h) { m_incoming = std::move(h); }
    void setCallLogWriter(CallLogWriter w) { m_writeLog = std::move(w); }
    void setStatusUpdater(StatusUpdater u) { m_updateStatus = std::move(u); }
    // Parent of the message boxes about the ports.
    void setDialogParent(QWidget *w) { m_dialogParent = w; }

    // A frame cut on comPort: built into an event frame and dispatched.
    void onInPortFrame(const QByteArray &cut);
    // A frame cut on comPort_out: dispatched as received.
    void onOutPortFrame(const QByteArray &cut);

    void handleDeviceFrame(const DeviceEventFrame &frame);
    char handleOutDeviceFrame(const QByteArray &rawFrame);
    void initInDevice();
    void initOutDevice();
    // Writes one command frame: STX, line, letter, [8 blanks on a memory box
    // on comPort], the data left-aligned in 18 characters, ETX. False when
    // nothing was written.
    bool sendDeviceCommand(CallerIdSerialPort *port, char stx, char line, char dialMode, char etx,
                             const QString &data, char letter);
    void onIncomingCall(DeviceEventFrame frame, CallerInfoFrame *info = nullptr,
                          const ExchangeCallEvent *pbx = nullptr);
    void onCallConnected();
    void onCallEnded();

    // The command frame as written (exposed for the checks of the layout).
    static QByteArray commandFrame(char stx, char line, char letter, char etx, const QByteArray &data,
                                    bool withTimeField);

signals:
    void callStatus(const QString &text);            // the open dial window's state line
    void lineIcon(int icon);                         // 1..4 on the caller panel
    void deviceModel(const QString &model);          // the box identified itself
    void panelStateText(const QString &text);        // the caller panel's state text
    void callerInfoReset();                          // clear the caller panel
    void ringFormRequested();                        // open the ring window
    void ringFormCloseRequested();                   // close an open ring window
    void pendingDialCleared();                       // the USB box's pending dial number
    void callConnected();
    void callEnded();

private:
    bool isSerialKind() const;
    void sendIn(char letter, const QString &data = {});
    void sendOut(char letter, const QString &data = {});
    void applyHookChange();

    CtiSettings &m_settings;
    CallRecord &m_current;
    CallRecord &m_dialTarget;
    LineMonitor &m_lines;
    CallerIdSerialPort *m_in = nullptr;
    CallerIdSerialPort *m_out = nullptr;
    IncomingCallHandler m_incoming;
    CallLogWriter m_writeLog;
    StatusUpdater m_updateStatus;
    QWidget *m_dialogParent = nullptr;
};

// The path of a recording file. "folder/name" when that file exists;
// otherwise "folder/<first four bytes of name>/<converted name><extension>",
// where the converted name has every character before the first '.' that is
// not a digit replaced by '_' (the rest from the '.' on kept) and a missing
// extension becomes ".wav" unless the converted name has a '.'. Names come
// from peers: separators and "." / ".." never leave the folder.
QString build_recording_path(const QString &folder, const QString &name, const QString &extension = {});

// Appends the text to a debug file, followed by CR LF when the path contains
// "read"; nothing when the file cannot be opened.
void append_debug_line(const QString &path, const QString &text);

} // namespace quorvic
