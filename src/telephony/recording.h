#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace quorvic {

class MainWindow;
struct CtiSettings;

// ---------------------------------------------------------------- the record command
//
// start_recording (the main window's record button, the record editor's
// record button and automatic recording) makes its own checks first:
//   1. is_autoip 1: nothing (the central server records by itself);
//   2. the user's ISREC right is exactly "F": kNoRecordRight;
//   3. cti_use_record is not 1: kRecordLicenceText;
//   4. a recording runs (the indicator blinks): nothing;
// then hands the call to the branch of the configured device kind
// (device_offset). Kinds 7 and 11 (boxes that record by themselves) are
// answered here: state text kNotRecordableText while the recording state is
// below 0, else nothing.
//
// Every other device family registers its branch with the link that owns it
// when that link is built (as the dial routes of outgoing_call.h are):
//   register_recording_branch(16, [](MainWindow &w) { ... SendAmiMonitor ... });
//   register_recording_branch(1, centrexStartRecord);  // and 2
//   register_recording_branch(13, phoneSendRecord);
// A branch runs only after the checks above passed; it makes its own
// kind-specific checks (call state, is_info_save, ...), shows their messages
// and reports the recording's start through show_record_state(window, 12)
// once the device confirms it. recording_state(window) and
// record_blinking(window) give what the branch needs of the indicator. A kind
// without a registered branch gets kRecordingKindNotAvailable on the state
// line; kinds that record nothing (0, 3, 4, 12, 14, ...) have no branch.
using RecordingBranch = std::function<void(MainWindow &window)>;
// An empty function removes the kind's branch.
void register_recording_branch(int kind, RecordingBranch branch);
bool has_recording_branch(int kind);

// Whether the IP exchange's manager link (csCtiClient) is connected: code 22
// of the indicator shows the record button again while it is. Registered by
// that link; without it the answer is false.
using ExchangeLinkProbe = std::function<bool(MainWindow &window)>;
void register_exchange_link_probe(ExchangeLinkProbe probe);
bool exchange_link_active(MainWindow &window);

// The record command. window may be null (no main window: only the checks
// run); parent owns the messages.
void start_recording(MainWindow *window, QWidget *parent);

inline const QString kRecordLicenceText = QStringLiteral(
    "녹취를 위한 라이센스에 동의하지 않은 상태 입니다.\n[환경 - 발신자 표시 환경설정 - 통화녹음]에서 이용약관에 동의 후 "
    "이용해 주세요!");
inline const QString kNotRecordableText = QStringLiteral("녹취가 가능한 상태가 아닙니다.");
inline const QString kNoRecordRight = QStringLiteral("녹취할 권한이 없습니다.");
inline const QString kNoRecordReadRight = QStringLiteral("녹취 자료를 들을 권한이 없습니다.");
inline const QString kRecordingKindNotAvailable = QStringLiteral("이 장치로는 아직 녹취할 수 없습니다.");

// ---------------------------------------------------------------- the indicator

// What the caller panel's recording controls show after an indicator code.
struct RecordIndicator
{
    bool labRecVisible = false;
    QString labRecText = QStringLiteral("Rec ON");
    QColor labRecColour = Qt::red;
    bool blinking = false;
    bool sbStopVisible = false;
    bool sbRecordVisible = false;
    int state = 0; // the Tag of sbRecord: -1 recording, 1 ready, 0 not possible

    bool operator==(const RecordIndicator &) const = default;
};

// The indicator after code, from the one before:
//   12: "Rec ON" shown, blinking, sbStop shown, sbRecord hidden, state -1;
//   13, 14: blinking off, labRec hidden "Rec Off" silver, sbStop hidden,
//       sbRecord shown, state 1; with is_autoip 1 all three hidden;
//   21: first as 13, then as 22;
//   22 and any other: state 0, blinking off, labRec hidden "Rec Off" silver,
//       sbStop hidden, sbRecord shown while the exchange link is connected
//       (otherwise as it was).
RecordIndicator next_record_indicator(const RecordIndicator &before, int code, bool isAutoip,
                                      bool exchangeLinkActive);

// The main window's indicator (MainRecording); nothing without one.
void show_record_state(MainWindow &window, int code);
// The Tag of the main window's sbRecord (0 without the panel).
int recording_state(MainWindow &window);
// Whether the indicator blinks (a recording runs).
bool record_blinking(MainWindow &window);

// ---------------------------------------------------------------- recording files

// A recording's name from outside (call-log rows, peers) usable as a file
// name under its folder: not empty, no separator, no NUL, no "..".
bool is_safe_recording_name(const QString &name);

// The one lookup of a recording under the recording folder, used for playing
// and for deleting: the flat file "<rec_path>/<lower-cased name>" with ".wav"
// added when the name holds no ".wav", else the path build_recording_path
// makes of the folder and the name. Each part is matched without regard to
// case, as the recordings' old file system did. Returns the existing regular
// file's canonical path when it lies under the folder; empty for an unsafe
// name, an empty folder and a file that is not there.
QString find_recording_file(const QString &recPath, const QString &name);

// The HTTP address of a recording on the recording server: the base address
// (voip_ftp_upload_url), "/" and the lower-cased name, the name
// percent-encoded as one path segment.
QUrl recording_http_url(const QString &base, const QString &name);

// ---------------------------------------------------------------- requests to the merger

inline const QString kRequestFolder = QStringLiteral("Data_Voice/RecDownload");
inline const QString kDownloadPrefix = QStringLiteral("DOWN_");
inline const QString kMergePrefix = QStringLiteral("MERGE_");
inline const QString kPayloadPrefix = QStringLiteral("PAYLOAD_");
// The merger's window class and the message that starts a merge.
inline const QString kMergeToolWindow = QStringLiteral("TfrmTakeJoiner");
inline const QString kMergeToolProgram = QStringLiteral("TakeJoiner.exe");
constexpr int kMergeToolMessage = 1224;

// "<program folder>/Data_Voice/RecDownload/<prefix><when as yyyymmdd_hhnnss>__<name>",
// the folder matched without regard to case; separators in the name become
// '_' so the request stays in its folder. Empty for an empty name.
QString recording_request_path(const QString &prefix, const QString &name, const QDateTime &when);

// Creates the request file empty unless a file of that name exists (an
// existing request is never overwritten); creates its folder when missing.
// True when the file exists afterwards.
bool touch_request_file(const QString &path);

// Sends the merger's window the merge message over the sibling channel; when
// no merger listens, starts the merger from the program folder with the codec
// as its argument. Errors are ignored (a missing merger is silent).
void wake_merge_tool(const QString &codec);

// A download or merge request for a recording (the request time is 30 seconds
// after now, by the program's clock), then the merger woken. Nothing for an
// empty name; false when the request file could not be made.
bool request_recording(const QString &prefix, const QString &name, const CtiSettings &cti);
inline bool request_recording_download(const QString &name, const CtiSettings &cti)
{
    return request_recording(kDownloadPrefix, name, cti);
}
inline bool request_recording_merge(const QString &name, const CtiSettings &cti)
{
    return request_recording(kMergePrefix, name, cti);
}

} // namespace quorvic
