/*
 * Builds the record editor's call tab: a read-only grid over the editor's call set, with field
 * editors below it that are bound to the same set and so follow its current row. The constructor
 * wires the captions: the three category captions emit categoryClicked with 1, 5 or 3, the
 * start-time caption runs label3Click, and the reload button only emits reloadRequested for the
 * owner to act on. fillLists fills the pick lists from the database, openCalls reads one member's
 * rows, and newRow sets the defaults of a row the owner is adding. attachMenu hangs one shared
 * play/message menu on any grid, and call_buttons_layout is a pure function of three settings.
 */
#include "members/windows/member_call_tab.h"

#include "base/clock.h"
#include "base/oid_text.h"
#include "data/data_module.h"
#include "data/db_helpers.h"
#include "data/db_link.h"
#include "data/login.h"
#include "data/record_set.h"
#include "data/session_user.h"
#include "members/member_rows.h"
#include "telephony/call_log_query.h"
#include "telephony/call_log_rows.h"
#include "telephony/call_record.h"
#include "telephony/windows/call_row_delegate.h"
#include "widgets/calendar_dialog.h"
#include "widgets/data_grid.h"
#include "widgets/dialogs.h"
#include "widgets/field_editors.h"
#include "widgets/grid_helpers.h"
#include "widgets/grid_model.h"

#include <QApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvic {

namespace {

// A label styled as a link whose callback runs on each mouse release the label receives, so it
// behaves like a button without a button's frame.
class ClickableLabel : public QLabel
{
public:
    ClickableLabel(const QString &text, QWidget *parent, std::function<void()> click)
        : QLabel(text, parent), m_click(std::move(click))
    {
        setCursor(Qt::PointingHandCursor);
        setStyleSheet(QStringLiteral("color: #1040a0; text-decoration: underline;"));
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The base handler runs first, so QLabel keeps its own release handling; a label built
        // with an empty callback acts as a plain label.
        QLabel::mouseReleaseEvent(event);
        if (m_click)
            m_click();
    }

private:
    std::function<void()> m_click;
};

} // namespace

// The tab keeps the editor's call set by pointer and does not own it; every grid and field editor
// below reads and writes that one set.
MemberCallTab::MemberCallTab(RecordSet *calls, QWidget *parent) : QWidget(parent), m_fqrCti(calls)
{
    setObjectName(QStringLiteral("tsCti"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);

    m_rdgCti = new DataGrid(this);
    m_rdgCti->setObjectName(QStringLiteral("rdgCti"));
    m_rdgCti->setRecordSet(m_fqrCti);
    // Each entry gives the field, its caption and its design width in pixels; applyWidths may
    // widen the start-time and number columns beyond these.
    QList<GridColumn> columns{
        {QStringLiteral("SUBAL"), QStringLiteral("수/발"), 46},
        {QStringLiteral("GUBUN"), QStringLiteral("구분"), 60},
        {QStringLiteral("CSTIME"), QStringLiteral("통화/등록일"), 122},
        {QStringLiteral("TELNO"), QStringLiteral("전화번호"), 104},
        {QStringLiteral("SDMODE"), QStringLiteral("상담방식"), 79},
        {QStringLiteral("SDSTEP"), QStringLiteral("문의단계"), 75},
        {QStringLiteral("DDNAME"), QStringLiteral("상담자"), 68},
        {QStringLiteral("SDYOOHUNG"), QStringLiteral("문의유형"), 90},
        {QStringLiteral("TIMES"), QStringLiteral("통화시간"), 71},
    };
    m_rdgCti->gridModel()->setColumns(columns);
    // Must follow setColumns, because applyWidths takes its widths from the model's column list.
    applyWidths();
    m_rdgCti->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rdgCti->setSelectionMode(QAbstractItemView::SingleSelection);
    m_rdgCti->verticalHeader()->setDefaultSectionSize(20);
    // The delegate is given the member-calls style and the TELNO field; how it colours rows is its
    // own.
    m_rdgCti->setItemDelegate(new CallRowDelegate(m_rdgCti, CallGridStyle::MemberCalls, {QStringLiteral("TELNO")}));
    v->addWidget(m_rdgCti, 1);

    auto *fields = new QWidget(this);
    fields->setObjectName(QStringLiteral("pnCtiFields"));
    auto *g = new QGridLayout(fields);
    g->setContentsMargins(0, 2, 0, 0);
    // Makes a combo bound to one field of the call set, with a cap on the length of typed text and
    // a minimum width of 100 px.
    auto combo = [this, fields](const char *name, const char *field, int max) {
        auto *c = new FieldComboBox(fields);
        c->setObjectName(QLatin1String(name));
        c->bind(m_fqrCti, QLatin1String(field));
        c->lineEdit()->setMaxLength(max);
        c->setMinimumWidth(100);
        return c;
    };
    m_dbcbSdmode = combo("dbcbSdmode", "SDMODE", 10);
    m_dbcbSdyoohung = combo("dbcbSdyoohung", "SDYOOHUNG", 30);
    m_dbcbSdstep = combo("dbcbSdstep", "SDSTEP", 10);
    m_dbclDamdang = combo("dbclDamdang", "DDNAME", 20);
    m_dbtCtimes = new FieldLineEdit(fields);
    m_dbtCtimes->setObjectName(QStringLiteral("dbtCtimes"));
    m_dbtCtimes->bind(m_fqrCti, QStringLiteral("CSTIME"));
    // The start time cannot be typed here; label3Click is the only way to change it, and that
    // writes to the database by the row's key instead of through the set's edit.
    m_dbtCtimes->setReadOnly(true);
    // Wide enough for a full date-and-time text in the editor's own font, plus 16 px for the
    // frame.
    m_dbtCtimes->setMinimumWidth(m_dbtCtimes->fontMetrics().horizontalAdvance(QStringLiteral("2026-12-14 00:00:00")) + 16);
    m_dbmmMemo1 = new FieldMemo(fields);
    m_dbmmMemo1->setObjectName(QStringLiteral("dbmmMemo1"));
    m_dbmmMemo1->bind(m_fqrCti, QStringLiteral("MEMO1"));
    m_DBMemo2 = new FieldMemo(fields);
    m_DBMemo2->setObjectName(QStringLiteral("DBMemo2"));
    m_DBMemo2->bind(m_fqrCti, QStringLiteral("MEMO2"));
    // Both memos stay at most 64 px tall, so the grid, which has stretch 1 in the outer layout,
    // keeps the spare height.
    for (FieldMemo *m : {m_dbmmMemo1, m_DBMemo2})
        m->setMaximumHeight(64);
    auto label = [fields](const char *name, const QString &text) {
        auto *l = new QLabel(text, fields);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    auto *label3 = new ClickableLabel(QStringLiteral("상담 일:시"), fields, [this] { label3Click(); });
    label3->setObjectName(QStringLiteral("Label3"));
    auto *sbRuncti = new QPushButton(QStringLiteral("다시 읽기"), fields);
    sbRuncti->setObjectName(QStringLiteral("sbRuncti"));
    sbRuncti->setAutoDefault(false);
    // The button only signals; reopening the rows is left to whoever connects reloadRequested.
    connect(sbRuncti, &QPushButton::clicked, this, &MemberCallTab::reloadRequested);

    // The numbers given here are the same ones categoryList maps back to a combo: 1 to SDMODE, 5
    // to SDYOOHUNG and 3 to SDSTEP.
    auto categoryLabel = [this, fields](const char *name, const QString &text, int category) {
        auto *l = new ClickableLabel(text, fields, [this, category] { emit categoryClicked(category); });
        l->setObjectName(QLatin1String(name));
        return l;
    };

    g->addWidget(categoryLabel("labSdmode", QStringLiteral("상담방식"), 1), 0, 0);
    g->addWidget(m_dbcbSdmode, 0, 1);
    g->addWidget(categoryLabel("labSdyoohung", QStringLiteral("문의유형"), 5), 0, 2);
    g->addWidget(m_dbcbSdyoohung, 0, 3);
    g->addWidget(categoryLabel("labSdstep", QStringLiteral("문의단계"), 3), 0, 4);
    g->addWidget(m_dbcbSdstep, 0, 5);
    g->addWidget(label("labDamdang", QStringLiteral("상담자")), 1, 0);
    g->addWidget(m_dbclDamdang, 1, 1);
    g->addWidget(label3, 1, 2);
    g->addWidget(m_dbtCtimes, 1, 3);
    g->addWidget(sbRuncti, 1, 5);
    g->addWidget(label("labMemo1", QStringLiteral("문의내용")), 2, 0);
    g->addWidget(m_dbmmMemo1, 2, 1, 1, 2);
    g->addWidget(label("labMemo2", QStringLiteral("답변내용")), 2, 3);
    g->addWidget(m_DBMemo2, 2, 4, 1, 3);
    // The second memo spans columns 4 to 6, and the first spans 1 to 2, so stretching columns 2
    // and 6 gives the extra width to the two memos.
    g->setColumnStretch(2, 1);
    g->setColumnStretch(6, 1);
    v->addWidget(fields);
}

// A column is never made narrower than its design width. For example, if the date sample measures
// 130 px, CSTIME becomes max(122, 144) = 144; if the number sample measures 80 px, TELNO stays at
// 104, because 80 + 20 is less.
void MemberCallTab::applyWidths()
{
    // The widths of the layout; the time and number columns grow to their
    // text in the grid's font.
    const QFontMetrics fm(m_rdgCti->font());
    const QList<GridColumn> columns = m_rdgCti->gridModel()->columns();
    for (int i = 0; i < columns.size(); ++i) {
        int width = columns.at(i).width;
        if (columns.at(i).field == QLatin1String("CSTIME"))
            width = qMax(width, fm.horizontalAdvance(QStringLiteral("2026-12-14 00:00:00")) + 14);
        else if (columns.at(i).field == QLatin1String("TELNO"))
            width = qMax(width, fm.horizontalAdvance(QStringLiteral("0000)0000-0000")) + 20);
        m_rdgCti->setColumnWidth(i, width);
    }
}

// fillLists asks only for 1, 3 and 5, so it never gets the null result that any other number
// gives.
FieldComboBox *MemberCallTab::categoryList(int category) const
{
    switch (category) {
    case 1:
        return m_dbcbSdmode;
    case 3:
        return m_dbcbSdstep;
    case 5:
        return m_dbcbSdyoohung;
    default:
        return nullptr;
    }
}

// Without a DataModule nothing is filled. A category or staff query that fails leaves its list as
// it was, instead of emptying it.
void MemberCallTab::fillLists()
{
    DataModule *dm = DataModule::instance();
    if (!dm)
        return;
    for (int category : {1, 3, 5}) {
        QStringList values;
        if (fill_item_values(dm->db(), values, category, QString()))
            categoryList(category)->setItems(values);
    }
    QStringList staff;
    if (fill_distinct_values(dm->db(), QStringLiteral("userinfo"), QStringLiteral("NAME"), staff, QString()))
        m_dbclDamdang->setItems(staff);
}

// The set is closed first, so a failed open leaves no earlier member's rows on screen. The wait
// cursor is restored before the warning, so the message box does not show a busy cursor.
bool MemberCallTab::openCalls(const QString &memberOid)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_fqrCti->close();
    // The member key is bound as a parameter, and call_times_columns() adds its own columns after
    // cti.*. The order by cstime and then ID puts the latest call last, and last() makes it
    // current.
    const bool ok = m_fqrCti->open(QStringLiteral("SELECT cti.*, %1 FROM cti \r\nWHERE ADDROID = ? \r\nORDER BY cstime, ID")
                                       .arg(call_times_columns()),
                                   {memberOid});
    if (ok)
        m_fqrCti->last();
    QApplication::restoreOverrideCursor();
    if (!ok)
        show_message(this, m_fqrCti->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
    return ok;
}

// The owner fields are filled only when is_ddname_autoadd is 1; DDNAME then takes the user's
// ownerName, or NAME when ownerName is empty. The member's fields are copied only when the member
// set is open and on a row.
void MemberCallTab::newRow(RecordSet &row, RecordSet *member, OidText &counter, bool hadRows)
{
    const SessionUser &user = session_user();
    DataModule *dm = DataModule::instance();
    const bool owner = dm && dm->settings().is_ddname_autoadd == 1;
    const QString now = call_time_text(Clock::now());
    row.setValue(QStringLiteral("OID"), counter.next());
    row.setValue(QStringLiteral("DDNAME"), owner ? (user.ownerName.isEmpty() ? user.NAME : user.ownerName) : QString());
    row.setValue(QStringLiteral("SOSOCK"), owner ? user.SOSOCK : QString());
    row.setValue(QStringLiteral("SUBAL"), QStringLiteral("일반"));
    row.setValue(QStringLiteral("GUBUN"), QString());
    row.setValue(QStringLiteral("RECFILE"), QString());
    if (member && member->isOpen() && member->currentRow() >= 0) {
        for (const char *c : {"NAME", "OFFICE", "USERID"})
            row.setValue(QLatin1String(c), member->text(QLatin1String(c)));
        // AGE is stored as an int, so a value that does not convert becomes 0.
        row.setValue(QStringLiteral("AGE"), member->value(QStringLiteral("AGE")).toInt());
        row.setValue(QStringLiteral("ADDROID"), member->text(QStringLiteral("OID")));
        // The number is chosen from HPHONE, TEL1, TEL2 and TEL3, passed in that order.
        row.setValue(QStringLiteral("TELNO"),
                     consultation_row_number(member->text(QStringLiteral("HPHONE")), member->text(QStringLiteral("TEL1")),
                                             member->text(QStringLiteral("TEL2")), member->text(QStringLiteral("TEL3"))));
    }
    // Start and end come from the one `now` read above, so TIMES is computed from two equal times.
    row.setValue(QStringLiteral("CSTIME"), now);
    row.setValue(QStringLiteral("CETIME"), now);
    row.setValue(QStringLiteral("SDGUBUN"), hadRows ? QStringLiteral("재상담") : QString());
    row.setValue(QStringLiteral("TIMES"), call_times_text(QString(), now, now));
}

// A row counts as recorded when it has a file name or its GUBUN is "녹취"; with no open set or no
// current row the answer is false.
bool MemberCallTab::currentRowRecorded() const
{
    if (!m_fqrCti->isOpen() || m_fqrCti->currentRow() < 0)
        return false;
    return !m_fqrCti->text(QStringLiteral("RECFILE")).isEmpty()
           || m_fqrCti->text(QStringLiteral("GUBUN")) == QStringLiteral("녹취");
}

// The order matters: a pending edit of the row is posted before the direct write, then the write,
// then refresh, so the refresh cannot drop typed changes or bring back the old time.
void MemberCallTab::label3Click()
{
    if (!m_fqrCti->isOpen() || m_fqrCti->currentRow() < 0)
        return;
    QString picked;
    // A cancelled picker or an empty pick changes nothing.
    if (!pick_datetime(this, m_fqrCti->text(QStringLiteral("CSTIME")), &picked) || picked.isEmpty())
        return;
    if (!m_fqrCti->finishEdit()) {
        show_message(this, m_fqrCti->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    // A call of a member outside the user's scope keeps its time.
    const QSqlDatabase db = m_fqrCti->database();
    QString why;
    if (!member_details_writable(db, session_user(), m_fqrCti->text(QStringLiteral("ADDROID")), &why)) {
        show_message(this, why, {}, QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    // The write goes by the row's ID, outside the set's own edit. An unconfirmed result gets its
    // own message, distinct from a plain failure.
    const WriteResult set = set_call_start_time(db, m_fqrCti->text(QStringLiteral("ID")), picked);
    if (set != WriteResult::Written)
        show_message(this, set == WriteResult::Unconfirmed ? kSaveUnconfirmed : QStringLiteral("상담 일시를 바꾸지 못했습니다."),
                     {}, QMessageBox::Ok, QMessageBox::Warning);
    // The refresh runs after a failed write too, so the grid always shows what the database holds.
    m_fqrCti->refresh();
}

void MemberCallTab::nnPlayClick()
{
    if (!m_fqrCti->isOpen() || m_fqrCti->currentRow() < 0)
        return;
    const QString recfile = m_fqrCti->text(QStringLiteral("RECFILE"));
    // A row without a file name plays nothing and shows no message.
    if (!recfile.isEmpty())
        play_recording(this, recfile);
}

void MemberCallTab::n11Click()
{
    if (!m_fqrCti->isOpen() || m_fqrCti->currentRow() < 0)
        return;
    send_sms_to(this, m_fqrCti->text(QStringLiteral("NAME")), m_fqrCti->text(QStringLiteral("TELNO")));
}

// The menu is created only on the first call and then shared. Each further grid only gets its own
// popup connection, and both actions act on the call set's current row.
void MemberCallTab::attachMenu(DataGrid *grid)
{
    if (!m_pmMenu) {
        m_pmMenu = new QMenu(this);
        m_pmMenu->setObjectName(QStringLiteral("pmMenu"));
        QAction *play = m_pmMenu->addAction(QStringLiteral("녹취 자료 듣기"));
        play->setObjectName(QStringLiteral("nnPlay"));
        connect(play, &QAction::triggered, this, &MemberCallTab::nnPlayClick);
        QAction *sms = m_pmMenu->addAction(QStringLiteral("휴대폰 문자 발송"));
        sms->setObjectName(QStringLiteral("N11"));
        connect(sms, &QAction::triggered, this, &MemberCallTab::n11Click);
    }
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this, grid](const QPoint &at) { m_pmMenu->popup(grid->viewport()->mapToGlobal(at)); });
}

// For example, autorun 0 gives no telephony panel, no dial button and height 0. deviceKind 0 with
// serverDeviceKind 13 gives a dial button at height 0, which means unchanged. deviceKind 4 gives
// dial and 55, and deviceKind 3 gives no dial and 40.
CallButtonsLayout call_buttons_layout(int autorun, int deviceKind, int serverDeviceKind)
{
    CallButtonsLayout l;
    if (autorun == 0) {
        l.ctiPanel = false;
        return l;
    }
    if (deviceKind == 0) {
        l.dial = serverDeviceKind == 1 || serverDeviceKind == 2 || serverDeviceKind == 13 || serverDeviceKind == 16;
    } else if (deviceKind == 1 || deviceKind == 2 || deviceKind == 4 || deviceKind == 11 || deviceKind == 13
               || deviceKind == 16) {
        l.dial = true;
        l.commandHeight = 55;
    } else {
        l.commandHeight = 40;
    }
    return l;
}

} // namespace quorvic
