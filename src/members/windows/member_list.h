#pragma once

#include "data/data_module.h"
#include "members/member_query.h"
#include "members/member_rows.h"

#include <QStyledItemDelegate>
#include <QWidget>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSplitter;
class QTabBar;
class QTabWidget;
class QToolButton;
class QMenu;
class QTimer;

namespace quorvic {

class DataGrid;
class FrozenColumns;
class ReadingNotice;
class RecordSet;

// What the user is told when the member a caller's pop-up (or a ring) opens
// is no longer there.
inline const QString kMemberOfCallerGone =
    QStringLiteral("고객 정보를 찾을 수 없습니다.\n다른 자리에서 삭제되었을 수 있습니다.");

// How the member grid colours a cell: rows of the multi-row selection black
// on light yellow (the mark column on button face), the name, cooperative,
// mobile and telephone columns in their configured colours, other cells
// black on white, the current row white on green over all of these.
class MemberCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit MemberCellDelegate(DataGrid *grid);
    void cellColors(const QModelIndex &index, QColor *text, QColor *background) const;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    DataGrid *m_grid;
};

// The member list (view 0): rows of table addr in the grid rdgData with the
// quick-search bar, the 44 index tabs, sorting by column title, marks, the
// cooperative panel and the member's calls, courses and cases. Its record
// set is the member data set that the editor, the commands, the prints and
// the messages act on.
class MemberList : public QWidget, public MemberListSink
{
    Q_OBJECT
public:
    explicit MemberList(QWidget *parent = nullptr);
    ~MemberList() override;

    RecordSet *records() const { return m_fqrData; }
    DataGrid *grid() const { return m_rdgData; }
    MemberQuery &query() { return m_query; }
    MemberRowRules &rowRules() { return m_rules; }
    FrozenColumns *frozenColumns() const { return m_frozen; }
    // The statement lines of the last openMembers.
    QStringList lastStatementLines() const { return m_lastLines; }

    // How openMembers reads the first rows: a search the user starts is
    // read on a connection of its own, the window live meanwhile, for as
    // long as a busy server needs (Esc stops it); a caller that acts on the
    // rows at once reads them in place.
    enum class MemberRead { Aside, InPlace };
    // Rebuilds and opens the member query. A condition (also an empty one)
    // replaces the current condition and selects the blank index tab. Rows
    // being edited or added are never thrown away: while the record editor
    // holds them nothing opens (the user is told); otherwise the user is
    // asked to save them, drop them or keep them (nothing opens then).
    // Read aside, true means the search is under way (isSearching()): its
    // rows, or the reason they could not be read, come later; a search
    // started meanwhile replaces it.
    bool openMembers(const std::optional<QString> &condition = std::nullopt,
                     const std::optional<QString> &order = std::nullopt, bool withScope = true,
                     MemberRead read = MemberRead::Aside);
    // A search whose first rows are still being read, or have just come
    // and are not shown yet.
    bool isSearching() const;
    // Esc: ends the search under way, on the server too; the list shows no
    // rows and says nothing more. False when no search was under way.
    bool stopSearch();
    // Empties the quick-search inputs and makes the user's scope the
    // condition of the next query.
    void clearSearch();
    void initIndexTabs();
    void searchByInputs();
    void tsIndexChange(int index);
    // Selects an index tab the way a click does.
    void selectIndexTab(int index);
    void rdgDataTitleClick(int column);
    void markSortTitle(const QString &field, bool descending);
    void redrawSortTitle();
    void loadSortSetting();
    void openDetailTab();
    void openMemberCalls();
    void openMemberEducation();
    void openMemberPrecedents();
    void showOfficeSummary();
    // Space and the menu item: the current row's mark flips and is posted.
    bool toggleMark();
    // "등록" and "수정": the record editor on this list's set, on a new row or
    // on the current one (an editor already open is brought forward).
    void sbAppendClick();
    void sbEditClick();
    // "검색": the search dialog, then the list with its condition.
    void sbSeekviewClick();
    // "필드 정보 설정", "리스트 왼쪽 고정 컬럼 설정", "위치저장".
    void nnVisibleClick();
    void N15Click();
    void N1Click();

    // "삭제": the delete-scope dialog, then the rows of the chosen scope.
    void sbDeleteClick();
    // The rows of a delete scope (DeleteScope, without the dialog).
    void deleteRows(int scope);
    // "전체 자료 선택" (true) and "전체 자료 선택해제" (false): every row of the
    // current search, in the user's scope, marked or unmarked in the table.
    void N6Click(bool mark);
    // "휴대폰 문자 보내기": the target dialog, then the composer with the
    // chosen members' mobile numbers.
    void tbSmsClick();
    // The members a message goes to: (NAME, HPHONE) of the rows of a send
    // mode (0 all, 1 marked, 2 selected), from the current row on when
    // fromCurrent; mobile numbers of more than 9 characters only, handed to
    // `then`. Every row of the search is read on a long read the user can
    // stop, and `then` follows when it is in; not at all when it was stopped
    // or failed (the user is told why).
    void messageRecipients(int mode, bool fromCurrent,
                           const std::function<void(const QList<QPair<QString, QString>> &)> &then);
    // "MsExcel 파일로 저장": the grid to a spreadsheet.
    void nnToExcelClick();
    // "전화 걸기".
    void nnHangupClick();
    // "프린트" and Alt+P.
    void sbPrintClick();
    // "환경설정".
    void sbConfigClick();

    int fixedColumns() const;
    void setFixedColumns(int columns);
    // Scrolls the grid by one column, within the limits of the arrow keys.
    void scrollColumns(int step);

    // MemberListSink
    void findByPhone(const QString &number) override;
    bool openMemberBySummary(const MemberSummary &summary) override;
    void openMemberByOid(const QString &oid) override;
    bool membersEditing() const override;
    void appendUnknownCaller(const CallRecord &call, const MemberSummary &summary) override;
    void appendCallerNumber(const CallRecord &call) override;
    // Members made for callers in this window so far.
    int callerCounter() const { return m_callerCounter; }
    QTimer *editTimer() const { return m_timEdit; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Ends an edit of the member rows before they are read again: true when
    // none is left (saved or dropped as the user chose).
    bool settleEdit();
    // Some rows of the selection could not be read: the command does nothing.
    void tellSelectedNotRead();
    void buildUi();
    QWidget *buildToolbar();
    QWidget *buildBottom();
    QWidget *buildSearchBar();
    void formShow();
    void afterWrite();
    void memberRowChanged();
    void updateCount();
    void showNoMembers();
    // The panels of the current member, empty, without a statement.
    void clearMemberPanels();
    // The first rows of the search under way came, or it ended without
    // them (failed: the grid tells why; stopped or replaced: nothing).
    void searchSettled();
    // While a search's first rows are read, the commands on its rows wait
    // for them: true (the user told) when one is under way.
    bool refuseWhileSearching();
    QString indexField() const;
    QStringList gridFields() const;
    void saveLayout();
    void restoreLayout();
    void fillUsers();
    void clearInputs();
    // A new row at the end for a caller, named from the caller counter.
    bool appendCallerRow();
    // Remembers the appended row's key and the caller's number when the
    // number is longer than 6 characters.
    void setPendingCaller(const QString &number);
    bool openMemberOfKey(const QString &oid);

    DataModule *m_dm = nullptr;
    MemberQuery m_query;
    MemberRowRules m_rules;
    RecordSet *m_fqrData = nullptr;
    RecordSet *m_fqrCti = nullptr;
    RecordSet *m_fqrEducation = nullptr;
    RecordSet *m_fqrPrecedent = nullptr;
    DataGrid *m_rdgData = nullptr;
    DataGrid *m_rdgCti = nullptr;
    DataGrid *m_rdgEducation = nullptr;
    DataGrid *m_rdgPrecedent = nullptr;
    FrozenColumns *m_frozen = nullptr;
    QPlainTextEdit *m_memo1 = nullptr;
    QPlainTextEdit *m_memo2 = nullptr;
    QSplitter *m_split = nullptr;
    QWidget *m_pnBottom = nullptr;
    QWidget *m_pnManinfo = nullptr;
    QTabWidget *m_pcMode = nullptr;
    QTabBar *m_tsIndex = nullptr;
    QLineEdit *m_edName = nullptr;
    QLineEdit *m_edTel = nullptr;
    QComboBox *m_cbGu = nullptr;
    QComboBox *m_cbUser = nullptr;
    QMenu *m_pmMain = nullptr;
    QTimer *m_timEdit = nullptr;
    QTimer *m_readingShown = nullptr; // shows the reading note of a search that takes long
    std::unique_ptr<ReadingNotice> m_readingNotice;
    QHash<QString, QLabel *> m_officeLabels;
    QStringList m_lastLines;
    bool m_shown = false;
    bool m_tabSilent = false;
    bool m_columnMoved = false;
    bool m_searching = false;
    bool m_searchPending = false; // a search read aside has not settled yet
    bool m_searchStopped = false; // the user stopped it (Esc) before it settled
    bool m_mouseDown = false;
    int m_leftColumn = 1;
    int m_callerCounter = 0;
};

// Registers the member list as view 0 of the main window.
void register_member_views();

} // namespace quorvic
