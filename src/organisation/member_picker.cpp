/*
 * Runs a modal search over table addr and hands the chosen row back to the caller. The search
 * text, forced to capitals, goes with the session user to member_picker_statement, and the
 * read-only record set it opens feeds the grid. A double click or the select button copies the
 * current row into the MemberPick set with setTarget and sets the result flag to 1; the close
 * button sets it to 0. open_member_picker runs the dialog on a caller's struct. pick_member_into
 * writes the chosen member into another record set's current row and saves it.
 */
#include "organisation/member_picker.h"

#include "base/codepage.h"
#include "data/data_module.h"
#include "data/login.h"
#include "data/record_set.h"
#include "organisation/case_queries.h"
#include "organisation/column_colour_delegate.h"
#include "organisation/list_entry.h"
#include "widgets/data_grid.h"
#include "widgets/dialogs.h"
#include "widgets/grid_helpers.h"
#include "widgets/grid_model.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValidator>

namespace quorvic {

namespace {

// Returns a default QSqlDatabase when no DataModule instance exists, so callers still get a handle
// instead of dereferencing a null instance.
QSqlDatabase module_db()
{
    return DataModule::instance() ? DataModule::instance()->db() : QSqlDatabase();
}

// Passes one less than the given width to cp949_left: NAME with width 61 is cut to 60.
QString cut(const QString &text, int width)
{
    return cp949_left(text, width - 1);
}

// The search box turns typed letters into capitals.
class UpperCaseValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // Rewrites the input in place and always accepts it, so typing "kim" shows and searches "KIM".
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

// Every column built here is read-only, and the chosen horizontal alignment is always combined
// with vertical centring.
GridColumn column(const char *field, const QString &title, int width, Qt::Alignment align = Qt::AlignLeft)
{
    GridColumn c(QString::fromLatin1(field), title, width);
    c.alignment = align | Qt::AlignVCenter;
    c.readOnly = true;
    return c;
}

} // namespace

// Only builds the widgets and binds the grid to a still-closed record set; the first query runs in
// showEvent.
MemberPicker::MemberPicker(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmGetMemberInfo"));
    setWindowTitle(QStringLiteral("고객 검색"));
    setFixedSize(824, 474);
    // The set is parented to the dialog, keyed on ID over table addr and read-only, so the grid
    // can only browse it.
    m_fqrMember = new RecordSet(module_db(), this);
    m_fqrMember->setTable(QStringLiteral("addr"));
    m_fqrMember->setKeyColumn(QStringLiteral("ID"));
    m_fqrMember->setReadOnly(true);

    auto *v = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("이름 / 소속"), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setAutoFillBackground(true);
    label->setStyleSheet(QStringLiteral("color: white; background-color: %1; padding: 3px 8px;")
                             .arg(color_from_bgr(0x36A581).name()));
    m_edSeek = new QLineEdit(this);
    m_edSeek->setObjectName(QStringLiteral("edSeek"));
    m_edSeek->setMaxLength(20);
    m_edSeek->setValidator(new UpperCaseValidator(m_edSeek));
    // The dialog watches the edit's events so that focus clears it and Enter searches; see
    // eventFilter.
    m_edSeek->installEventFilter(this);
    auto *sbSeek = new QPushButton(QStringLiteral("검색"), this);
    sbSeek->setObjectName(QStringLiteral("sbSeek"));
    // None of the buttons is auto-default, so Enter pressed in the dialog does not click one of
    // them.
    sbSeek->setAutoDefault(false);
    top->addWidget(label);
    top->addWidget(m_edSeek, 1);
    top->addWidget(sbSeek);
    v->addLayout(top);

    m_rdgMember = new DataGrid(this);
    m_rdgMember->setObjectName(QStringLiteral("rdgMember"));
    m_rdgMember->setRecordSet(m_fqrMember);
    // These widths are applied to the view again in showEvent, after setup_grid has run.
    m_rdgMember->gridModel()->setColumns({column("NAME", QStringLiteral("이름"), 119), column("OFFICE", QStringLiteral("소속"), 251),
                                          column("HPHONE", QStringLiteral("휴대폰"), 131),
                                          column("ADDR", QStringLiteral("주소"), 314, Qt::AlignHCenter),
                                          column("AGE", QStringLiteral("연령"), 48, Qt::AlignHCenter)});
    m_rdgMember->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rdgMember->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    draw_grid_row(m_rdgMember, Qt::white, color_from_bgr(0x408A4F));
    // The first column, NAME, gets its own background on top of the shared row colours.
    use_column_colours(m_rdgMember, Qt::white, color_from_bgr(0x408A4F))->setColumnBackground(0, color_from_bgr(0xFAFAF3));
    v->addWidget(m_rdgMember, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("선택은 해당라인을 더블클릭하세요 !"), this));
    bottom->addStretch();
    auto *select = new QPushButton(QStringLiteral("현재자료 선택"), this);
    select->setObjectName(QStringLiteral("bcmdSelect"));
    select->setAutoDefault(false);
    auto *close = new QPushButton(QStringLiteral("닫기"), this);
    close->setObjectName(QStringLiteral("bcmdClose"));
    close->setAutoDefault(false);
    bottom->addWidget(select);
    bottom->addWidget(close);
    v->addLayout(bottom);

    connect(sbSeek, &QPushButton::clicked, this, &MemberPicker::searchMembers);
    // The select button reuses the double-click handler, so both paths copy the same current row.
    connect(select, &QPushButton::clicked, this, &MemberPicker::rdgMemberDblClick);
    connect(close, &QPushButton::clicked, this, &MemberPicker::bcmdCloseClick);
    connect(m_rdgMember, &QAbstractItemView::doubleClicked, this, &MemberPicker::rdgMemberDblClick);
}

MemberPicker::~MemberPicker() = default;

void MemberPicker::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Setup runs only on the first show; showing the same dialog again keeps the grid, widths and
    // results as they were.
    if (m_shown)
        return;
    m_shown = true;
    setup_grid(m_rdgMember);
    const QList<GridColumn> cols = m_rdgMember->gridModel()->columns();
    for (int i = 0; i < cols.size(); ++i)
        m_rdgMember->setColumnWidth(i, cols.at(i).width);
    // Clears the box before the first search, so that search runs with empty text.
    m_edSeek->clear();
    searchMembers();
    m_edSeek->setFocus(Qt::OtherFocusReason);
}

void MemberPicker::searchMembers()
{
    // Closes any earlier result first. A failed open shows the error and leaves the set closed, so
    // no stale rows remain in the grid.
    m_fqrMember->close();
    const SqlCondition s = member_picker_statement(session_user(), module_db(), m_edSeek->text());
    if (!m_fqrMember->open(s.text, s.binds)) {
        show_message(this, m_fqrMember->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
        m_fqrMember->close();
        return;
    }
    // Moves to the first row so the grid has a current row that select can copy at once.
    m_fqrMember->first();
}

void MemberPicker::rdgMemberDblClick()
{
    // Without an open, non-empty set and a current row, nothing is copied and the dialog stays
    // open.
    if (!m_fqrMember->isOpen() || m_fqrMember->isEmpty() || m_fqrMember->currentRow() < 0)
        return;
    // Without a target the dialog still closes, and the result flag keeps its previous value (0
    // unless set earlier).
    if (m_target) {
        const RecordSet &r = *m_fqrMember;
        MemberPick &p = *m_target;
        p.OID = cut(r.text(QStringLiteral("OID")), 22);
        p.USERID = cut(r.text(QStringLiteral("USERID")), 22);
        p.OFFICEID = cut(r.text(QStringLiteral("OFFICEID")), 22);
        p.NAME = cut(r.text(QStringLiteral("NAME")), 61);
        p.OFFICE = cut(r.text(QStringLiteral("OFFICE")), 81);
        p.DUTY = cut(r.text(QStringLiteral("DUTY")), 41);
        p.HPHONE = cut(r.text(QStringLiteral("HPHONE")), 15);
        p.TEL1 = cut(r.text(QStringLiteral("TEL1")), 15);
        p.SEX = cut(r.text(QStringLiteral("SEX")), 3);
        p.EMAIL = cut(r.text(QStringLiteral("EMAIL")), 81);
        p.ADDR = cut(r.text(QStringLiteral("ADDR")), 425);
        // An empty or non-numeric age counts as 0.
        p.AGE = r.text(QStringLiteral("AGE")).trimmed().toInt();
        m_result = 1;
    }
    // close() ends exec() and goes through closeEvent, which also closes the record set.
    close();
}

void MemberPicker::bcmdCloseClick()
{
    m_result = 0;
    close();
}

void MemberPicker::closeEvent(QCloseEvent *event)
{
    // Runs on every way of closing, including the window's own close button, and leaves m_result
    // as it was.
    m_fqrMember->close();
    QDialog::closeEvent(event);
}

bool MemberPicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edSeek) {
        // Each focus-in empties the box, so a new search always starts from blank text.
        if (event->type() == QEvent::FocusIn)
            m_edSeek->clear();
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Enter searches and is consumed, so the dialog never handles it as an accept key.
                searchMembers();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

int open_member_picker(MemberPick &result)
{
    // The dialog lives on the stack and is parented to the active window. The target must be set
    // before exec, and the flag is read after exec returns.
    MemberPicker picker(QApplication::activeWindow());
    picker.setTarget(&result);
    picker.exec();
    return picker.resultFlag();
}

void pick_member_into(ListEntry &entry, RecordSet *rs)
{
    // Without the write right the picker is not even opened.
    if (!entry.canWrite())
        return;
    MemberPick pick;
    // Only flag 1 goes on; 0 means the picker closed without a choice and the row is untouched.
    if (open_member_picker(pick) != 1)
        return;
    // ADDROID goes through set_field_text, whose failure stops everything else. The other fields
    // use setValue directly, and the picked TEL1 goes into TEL.
    if (!set_field_text(rs, QStringLiteral("ADDROID"), pick.OID)) {
        entry.showError(rs->lastError());
        return;
    }
    rs->setValue(QStringLiteral("NAME"), pick.NAME);
    rs->setValue(QStringLiteral("OFFICE"), pick.OFFICE);
    rs->setValue(QStringLiteral("HPHONE"), pick.HPHONE);
    rs->setValue(QStringLiteral("TEL"), pick.TEL1);
    rs->setValue(QStringLiteral("EMAIL"), pick.EMAIL);
    // Saves only if the row is in edit mode after the writes.
    if (rs->isEditing())
        entry.save();
}

} // namespace quorvic
