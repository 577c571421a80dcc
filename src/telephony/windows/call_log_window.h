#pragma once

#include "base/oid_text.h"
#include "data/record_set.h"
#include "telephony/call_record.h"

#include <QWidget>

class QButtonGroup;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace quorvic {

class DataGrid;
class DataModule;
class FieldComboBox;
class FieldLineEdit;
class FieldMemo;

// The call and consultation log "통화 내역조회" (frmCtiLog), view 7: rows of
// table cti searched by period, direction, consultation lists, name, number,
// staff member and memo text, in a grid coloured by direction and
// recording, with the edit panel of the current row below. Titles sort
// (kept in address.ini), the grid's layout is kept in system/gridctilog.ini.
// Rows link to their member (opened in the record editor, or made from the
// row), are deleted with their local recording files, played, answered by
// message and dialled.
class CallLogWindow : public QWidget
{
    Q_OBJECT
public:
    explicit CallLogWindow(QWidget *parent = nullptr);
    ~CallLogWindow() override;

    RecordSet *fqrLog() const { return m_fqrLog; }
    RecordSet *fqrData() const { return m_fqrData; }
    DataGrid *rdgLog() const { return m_rdgLog; }
    // The stored WHERE and ORDER BY texts of the last search.
    QString whereText() const { return m_where; }
    QString orderByText() const { return m_orderBy; }
    QString sortField() const { return m_sortField; }
    bool descending() const { return m_descending; }

    // Search.
    void bcmdSeekClick();
    void bcmdClearClick();
    bool runQuery(const QString *condition, const QString *sort);
    void loadSortOrder();
    QString buildOrderBy(const QString &field, bool toggle);
    void markSortColumn(const QString &field, bool descending);
    void rdgLogTitleClick(int column);
    void bcmdPrintClick();
    void bcmdExcelClick();
    void nnPositionsaveClick();

    // Rows.
    void bcmdCtiappendClick();
    void bcmdCtisaveClick();
    void bcmdUndoClick();
    void label1Click();
    void categoryLabelClick(int category);
    void nnPlayClick();
    void nnSmsClick();
    void sbHangupClick();
    // 1 shown, -1 no member of that key, 0 a key of 9 characters or fewer.
    int openLinkedMember(const QString &key);
    void rdgLogDblClick();
    void bcmdCtideleteClick();
    // The local recording file of the current row (empty when none).
    QString recordingFileOfRow() const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    QWidget *buildSearchPanel();
    QWidget *buildEditPanel();
    void formShow();
    void fillLists();
    void dsLogStateChange(RecordState state);
    void fqrLogNewRecord(RecordSet &r);
    void fqrLogAfterScroll();
    void fqrDataNewRecord(RecordSet &r);
    bool fqrDataBeforePost(RecordSet &r, QString *error);
    void fqrDataAfterPost(RecordSet &r);
    void createMemberFromRow();
    void rereadCurrentRow();
    void updateCount();
    void gotoNewestCall();
    void applyWidths();
    void saveLayout();
    void restoreLayout();
    void scrollColumns(int step);
    // Stores the row being edited before the window goes on, or settles an
    // edit the user undid; false (told) while it stays.
    bool postPending();
    // A command on the current call whose row could not be read is refused,
    // with the reason told.
    bool refuseUnreadRow();
    // Ends the member set's edit and closes it; false (told) while a save of
    // it can't be settled, and the set stays.
    bool closeMemberSet();

    DataModule *m_dm = nullptr;
    RecordSet *m_fqrLog = nullptr;
    RecordSet *m_fqrData = nullptr;
    DataGrid *m_rdgLog = nullptr;
    CallRecord m_dialRecord;
    OidText m_logOid;
    OidText m_memberOid;
    bool m_descending = false;
    QMetaObject::Connection m_lastWhenCounted;
    bool m_columnMoved = false;
    bool m_shown = false;
    QString m_where;
    QString m_orderBy;
    QString m_sortField;

    QButtonGroup *m_rgSubal = nullptr;
    QDateTimeEdit *m_dtpStart = nullptr;
    QDateTimeEdit *m_dtpEnd = nullptr;
    QLineEdit *m_edName = nullptr;
    QLineEdit *m_edDoc = nullptr;
    QLineEdit *m_edTel = nullptr;
    QComboBox *m_cbSdmode = nullptr;
    QComboBox *m_cbSdstep = nullptr;
    QComboBox *m_cbSdyoohung = nullptr;
    QComboBox *m_cbDamdang = nullptr;
    QPushButton *m_bcmdExcel = nullptr;

    FieldComboBox *m_dbcbSdmode = nullptr;
    FieldComboBox *m_dbcbSdyoohung = nullptr;
    FieldComboBox *m_dbcbSdstep = nullptr;
    FieldComboBox *m_dbcbDamdang = nullptr;
    FieldMemo *m_dbmmMemo1 = nullptr;
    FieldMemo *m_dbmmMemo2 = nullptr;
    FieldLineEdit *m_dbtCtimes = nullptr;
    QPushButton *m_bcmdCtiappend = nullptr;
    QPushButton *m_bcmdCtisave = nullptr;
    QPushButton *m_bcmdUndo = nullptr;
    QPushButton *m_bcmdCtidelete = nullptr;
    QToolButton *m_sbHangup = nullptr;
    QToolButton *m_sbPlay = nullptr;
    QMenu *m_pmMenu = nullptr;
};

// Registers the call log as view 7 of the main window.
void register_call_log_view();

inline const QString kNoRowToDial = QStringLiteral("전화 걸기에 필요한 자료가 없습니다 !");
inline const QString kLinkedMemberGone = QStringLiteral(
    "연결된 고객정보를 찾을 수 없습니다.\n연결된 고객정보가 삭제된 경우일 수 있습니다.\n신규 등록 하시겠습니까 ? ");
inline const QString kNoLinkedMember = QStringLiteral("연결된 고객 정보가 없습니다.");
inline const QString kMemberNotFound = QStringLiteral("고객정보를 찾을 수 없습니다.\n신규 등록 하시겠습니까 ? ");
inline const QString kNothingMarked = QStringLiteral("작업이 완료 되었습니다.");
inline const QString kDeleteDone = QStringLiteral("자료 삭제를 완료 했습니다. ");
inline const QString kDeleteQuestion =
    QStringLiteral("삭제한 자료는 다시 복구 할 수 없습니다.\n선택한 자료를 삭제하시겠습니까 ? ");

} // namespace quorvic
