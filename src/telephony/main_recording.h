#pragma once

#include "telephony/recording.h"

#include <QObject>
#include <QPointer>

class QLabel;
class QProgressBar;
class QTimer;
class QToolButton;
class QWidget;

namespace quorvic {

class MainTelephony;
class MainWindow;

// The recording part of the main window: the indicator of the caller panel
// (labRec, sbRecord with its state in the "tag" property, sbStop, the blink
// timer timeRec) and its copy on an open record editor, the record command of
// the panel's record button, and the state texts and the download gauge
// cgDownload of the recordings' downloads. One lives as a child of the main window, made
// with its telephony part.
class MainRecording : public QObject
{
    Q_OBJECT
public:
    MainRecording(MainWindow &window, MainTelephony &telephony);
    ~MainRecording() override;

    // The indicator codes (next_record_indicator), then the editor's copy.
    void showRecordState(int code);
    // The Tag of sbRecord: -1 recording, 1 ready, 0 not possible.
    int state() const;
    bool blinking() const;
    // The blink step of timeRec: labRec flips between red (tag 0) and
    // yellow (tag 1) while it is visible; the editor's copy follows.
    void timeRecTimer();
    void startRecording(QWidget *parent);
    // The record editor's labRec, sbRecord and sbStop take the panel's.
    void mirrorOnEditor();

private:
    QLabel *labRec() const;
    QToolButton *button(const char *name) const;
    // The state panel's download gauge cgDownload.
    QProgressBar *downloadGauge() const;

    MainWindow &m_window;
    MainTelephony &m_telephony;
    QTimer *m_timeRec = nullptr;
    int m_gaugeShift = 0; // sizes beyond the gauge's int range are shown in KiB
};

// The recording label's font colour (kept in its "fontColour" property).
void set_rec_label_colour(QLabel *label, const QColor &colour);
// The label as it stands while nothing records: hidden, "Rec Off", silver.
void show_rec_label_idle(QLabel *label);

// The caller panel's own recording lamp and buttons ("sbRecord", "sbStop"),
// never those of a record editor hosted in the window.
QLabel *recording_lamp(const MainWindow &window);
QToolButton *recording_button(const MainWindow &window, const char *name);
// The lamp's blink timer (timeRec) of the window's telephony part; null
// before it is made.
QTimer *recording_blink_timer(MainWindow &window);

MainRecording *find_main_recording(MainWindow &window);
MainRecording &main_recording(MainWindow &window);

} // namespace quorvic
