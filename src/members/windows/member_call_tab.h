#pragma once

#include <QWidget>

class QMenu;
class QToolButton;

namespace quorvic {

class DataGrid;
class FieldComboBox;
class FieldLineEdit;
class FieldMemo;
class OidText;
class RecordSet;

// The record editor's call tab "상담 접수" (tsCti): the member's rows of the
// call log (table cti) in a grid coloured by direction and recording, and
// the consultation fields of the current row. New rows are consultations
// entered by hand, with their defaults from the member.
class MemberCallTab : public QWidget
{
    Q_OBJECT
public:
    // `calls` is the editor's call set (fqrCti), keyed by the editor's
    // detail-row counter.
    MemberCallTab(RecordSet *calls, QWidget *parent = nullptr);

    RecordSet *calls() const { return m_fqrCti; }
    DataGrid *grid() const { return m_rdgCti; }

    // OpenCalls: the member's rows by start time, the latest current.
    bool openCalls(const QString &memberOid);
    // fqrCtiNewRecord: the key from the counter, owner by the setting,
    // "일반" with empty state and recording, the member's name, office,
    // owner, age and key, start and end now, "재상담" after the first row,
    // the member's first number of 7 characters or more.
    void newRow(RecordSet &row, RecordSet *member, OidText &counter, bool hadRows);
    // Whether the current row has a recording to play.
    bool currentRowRecorded() const;
    // "상담 일:시": the picked start time stored by the key.
    void label3Click();
    // "녹취 자료 듣기" and "휴대폰 문자 발송" of the current row.
    void nnPlayClick();
    void n11Click();
    void fillLists();
    void applyWidths();
    // The detail grids' menu (pmMenu): play and message, both on the
    // current call row whichever grid it was opened on.
    void attachMenu(DataGrid *grid);
    // The list of a pick-list category that the tab offers (1 consultation
    // way, 3 inquiry stage, 5 inquiry kind), else nullptr.
    FieldComboBox *categoryList(int category) const;

signals:
    void reloadRequested();
    // A category caption was clicked: its category editor is wanted.
    void categoryClicked(int category);

private:
    RecordSet *m_fqrCti;
    DataGrid *m_rdgCti = nullptr;
    FieldComboBox *m_dbcbSdmode = nullptr;
    FieldComboBox *m_dbcbSdyoohung = nullptr;
    FieldComboBox *m_dbcbSdstep = nullptr;
    FieldComboBox *m_dbclDamdang = nullptr;
    FieldLineEdit *m_dbtCtimes = nullptr;
    FieldMemo *m_dbmmMemo1 = nullptr;
    FieldMemo *m_DBMemo2 = nullptr;
    QMenu *m_pmMenu = nullptr;
};

// The record editor's telephony buttons by the settings: the dial button,
// the recording panel and the command bar's height.
struct CallButtonsLayout
{
    bool dial = false;      // sbHangup
    bool ctiPanel = true;   // pnCti
    int commandHeight = 0;  // 0: unchanged
    bool operator==(const CallButtonsLayout &) const = default;
};
CallButtonsLayout call_buttons_layout(int autorun, int deviceKind, int serverDeviceKind);

} // namespace quorvic
