#pragma once

#include "base/oid_text.h"
#include "data/record_set.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace quorvic {

class DataGrid;
class FieldComboBox;
class FieldDateEdit;
class FieldLineEdit;
class FieldMemo;
class ListEntry;

// "추적관리": the follow-ups (table trace, view 5), every row whatever the
// user's data scope, with the search bar above the grid and the entry panel
// of the current follow-up beside it, its six status memos on tabs.
class FollowUpList : public QWidget
{
    Q_OBJECT
public:
    explicit FollowUpList(QWidget *parent = nullptr);
    ~FollowUpList() override;

    RecordSet *fqrTrace() const { return m_rs; }
    DataGrid *rdgTrace() const { return m_rdgTrace; }
    ListEntry *entry() const { return m_entry; }
    OidText &keyCounter() { return m_oid; }

    void formShow();
    bool reopenQuery();
    void bcmdSeekClick();
    void bitBtn1Click(); // "<< 검색 초기화"
    void clearSearch();
    void bitBtn2Click(); // "자료변환"
    void bcmdAppendClick();
    void bcmdDeleteClick();
    void bcmdSaveClick();
    void bcmdUndoClick();
    void speedButton1Click();
    void sbGetmemberClick();
    void labTracerClick();
    void labTgubunClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildUi();
    QWidget *buildSearchBar();
    QWidget *buildEntryPanel();
    bool openStatement(const QString &text, const QVariantList &binds, bool toLast);
    void newRecord(RecordSet &rows);
    void fillLists(int category);
    void showCount();

    RecordSet *m_rs;
    ListEntry *m_entry;
    OidText m_oid;
    bool m_shown = false;

    DataGrid *m_rdgTrace = nullptr;
    QLineEdit *m_edTtitle = nullptr;
    QComboBox *m_cbTracer = nullptr;
    QComboBox *m_cbTgubun = nullptr;
    QLineEdit *m_edStart = nullptr;
    QLineEdit *m_edEnd = nullptr;
    FieldLineEdit *m_dbeTtitle = nullptr;
    FieldComboBox *m_dbcbTracer = nullptr;
    FieldComboBox *m_dbcbTgubun = nullptr;
    FieldDateEdit *m_dbeTdate = nullptr;
    QTabWidget *m_pcMemo = nullptr;
    FieldMemo *m_dbmmMemo[6] = {};
    QPushButton *m_bcmdAppend = nullptr;
    QPushButton *m_bcmdDelete = nullptr;
    QPushButton *m_bcmdSave = nullptr;
    QPushButton *m_bcmdUndo = nullptr;
};

} // namespace quorvic
