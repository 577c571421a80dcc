#pragma once

#include "base/oid_text.h"
#include "data/record_set.h"

#include <QWidget>

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace quorvic {

class DataGrid;
class ListEntry;
struct SqlCondition;

// The frame shared by the centre's list-and-entry windows (cases,
// follow-ups, visits): a titled window with the search bar above the grid and
// the entry panel of the current row beside it; every row whatever the user's
// data scope, written with his rights; new rows keyed by the window's key
// counter; the entry settled before the window closes.
class EntryListWindow : public QWidget
{
    Q_OBJECT
public:
    ~EntryListWindow() override;

    ListEntry *entry() const { return m_entry; }
    OidText &keyCounter() { return m_oid; }

    // The first showing: fill the lists and open the rows.
    virtual void formShow() = 0;

    void bcmdAppendClick();
    void bcmdDeleteClick();
    void bcmdSaveClick();
    void bcmdUndoClick();

protected:
    EntryListWindow(const QString &objectName, const QString &caption, const QString &table,
                    const QString &keyColumn, QWidget *parent);

    // The values of a new row.
    virtual void newRecord(RecordSet &rows) = 0;
    // The window closes: the entry is settled, the rows are still open.
    virtual void aboutToClose() {}

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    // The title above, the search bar below it, the grid and the entry
    // panel side by side under them.
    void layoutWindow(const QString &title, DataGrid *grid, QWidget *searchBar, QWidget *entryPanel);
    // "추가", "삭제", "저장", "취소" in a row at the right, handed to the
    // entry; "추가" puts the focus on appendFocus.
    QHBoxLayout *makeEntryButtons(QWidget *panel, QWidget *appendFocus);
    // The search bar's period and its buttons.
    struct SearchButtons
    {
        QToolButton *startDate = nullptr;
        QToolButton *endDate = nullptr;
        QPushButton *seek = nullptr;  // "검색"
        QPushButton *reset = nullptr; // "<< 검색 초기화"
        QPushButton *excel = nullptr; // "자료변환"
    };
    // The period inputs edStart and edEnd (Enter moves on from them) with
    // their date buttons, and the three buttons of the search bar, the last
    // two named by the window.
    SearchButtons makePeriodAndButtons(QWidget *bar, const char *resetName, const char *excelName);
    // The caption, "<start> 일 부터 <end> 일 까지" and the buttons, in a row.
    void addPeriodAndButtons(QHBoxLayout *row, const QString &caption, const SearchButtons &buttons);

    // Opens the rows of the statement (the entry settled first), on the
    // last row with every row fetched when toLast, else on the first. A
    // failure shows the database's text; false then.
    bool openRows(const SqlCondition &statement, bool toLast);

    // The main window's row count follows the rows.
    void followRowCount();
    // The row count on the main window's labTotalcount, once it is known.
    void showRowCount();

    RecordSet *m_rs;
    ListEntry *m_entry;
    OidText m_oid;
    bool m_shown = false;

    QLineEdit *m_edStart = nullptr;
    QLineEdit *m_edEnd = nullptr;

    QPushButton *m_bcmdAppend = nullptr;
    QPushButton *m_bcmdDelete = nullptr;
    QPushButton *m_bcmdSave = nullptr;
    QPushButton *m_bcmdUndo = nullptr;

private:
    QWidget *m_appendFocus = nullptr;
    bool m_followCount = false;
};

} // namespace quorvic
