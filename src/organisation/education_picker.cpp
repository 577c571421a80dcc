/*
 * A modal dialog for choosing an upcoming course. Two read-only record sets, courses (education)
 * and enrolments (edumembers), feed two grids side by side. The first show fills the kind combo,
 * sets up the grids and opens the courses. From then on, a change of kind reloads the courses, and
 * every move of the current course reloads its enrolled members. Choosing copies the current
 * course row into the caller's EducationPick and sets the result flag to 1.
 */
#include "organisation/education_picker.h"

#include "base/clock.h"
#include "base/codepage.h"
#include "data/data_module.h"
#include "data/db_helpers.h"
#include "data/record_set.h"
#include "widgets/data_grid.h"
#include "widgets/dialogs.h"
#include "widgets/grid_helpers.h"
#include "widgets/grid_model.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace quorvic {

namespace {

QSqlDatabase module_db()
{
    // Without a data module, a default-constructed QSqlDatabase is handed to the record sets.
    return DataModule::instance() ? DataModule::instance()->db() : QSqlDatabase();
}

// Column widths as the columns give them.
void apply_widths(DataGrid *grid)
{
    // A column width of zero or less leaves the grid's own width for that column.
    const QList<GridColumn> cols = grid->gridModel()->columns();
    for (int i = 0; i < cols.size(); ++i)
        if (cols.at(i).width > 0)
            grid->setColumnWidth(i, cols.at(i).width);
}

QString cut(const QString &text, int width)
{
    // Keeps one byte less than the field width in the Korean code page. For example, OID with
    // width 22 keeps at most 21 bytes.
    return cp949_left(text, width - 1);
}

} // namespace

EducationPicker::EducationPicker(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmGetEducationInfo"));
    setWindowTitle(QStringLiteral("교육일정 선택"));
    resize(860, 520);
    const QSqlDatabase db = module_db();
    m_fqrSeek = new RecordSet(db, this);
    m_fqrSeek->setTable(QStringLiteral("education"));
    m_fqrSeek->setReadOnly(true);
    m_fqrMember = new RecordSet(db, this);
    m_fqrMember->setTable(QStringLiteral("edumembers"));
    m_fqrMember->setReadOnly(true);

    auto *v = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("교육 구분"), this));
    m_cbEgubun = new QComboBox(this);
    m_cbEgubun->setObjectName(QStringLiteral("cbEgubun"));
    m_cbEgubun->setEditable(true);
    m_cbEgubun->lineEdit()->setMaxLength(20);
    m_cbEgubun->setMinimumWidth(160);
    top->addWidget(m_cbEgubun);
    top->addStretch();
    v->addLayout(top);

    auto *split = new QSplitter(Qt::Horizontal, this);
    m_rdgSeek = new DataGrid(split);
    m_rdgSeek->setObjectName(QStringLiteral("rdgSeek"));
    m_rdgSeek->setRecordSet(m_fqrSeek);
    m_rdgSeek->gridModel()->setColumns({{QStringLiteral("EDUDATE"), QStringLiteral("교육 일자"), 80},
                                        {QStringLiteral("EDUTIMES"), QStringLiteral("시간"), 80},
                                        {QStringLiteral("EGUBUN"), QStringLiteral("교육 부분"), 70},
                                        {QStringLiteral("ETITLE"), QStringLiteral("강의명"), 180},
                                        {QStringLiteral("EINSTRUCTOR"), QStringLiteral("강사"), 70},
                                        {QStringLiteral("EWHERE"), QStringLiteral("장소"), 80},
                                        {QStringLiteral("EDUCOUNT"), QStringLiteral("모집"), 40},
                                        {QStringLiteral("REGCOUNT"), QStringLiteral("신청"), 40}});
    m_rdgSeek->setEditTriggers(QAbstractItemView::NoEditTriggers);
    draw_grid_row(m_rdgSeek, Qt::white, color_from_bgr(0x408A4F));
    m_rdgMembers = new DataGrid(split);
    m_rdgMembers->setObjectName(QStringLiteral("rdgMembers"));
    m_rdgMembers->setRecordSet(m_fqrMember);
    m_rdgMembers->gridModel()->setColumns(
        {{QStringLiteral("NAME"), QStringLiteral("이름"), 80}, {QStringLiteral("OFFICE"), QStringLiteral("소속"), 120}});
    m_rdgMembers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    draw_grid_row(m_rdgMembers, Qt::black, color_from_bgr(0xD1EFE2));
    // With stretch factors of 3 to 1, the course grid gets three quarters of any extra width.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    v->addWidget(split, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("선택은 해당라인을 더블클릭하세요 !"), this));
    bottom->addStretch();
    auto *select = new QPushButton(QStringLiteral("현재자료 선택"), this);
    select->setObjectName(QStringLiteral("bcmdSelect"));
    auto *close = new QPushButton(QStringLiteral("닫기"), this);
    close->setObjectName(QStringLiteral("bcmdClose"));
    bottom->addWidget(select);
    bottom->addWidget(close);
    v->addLayout(bottom);

    // The "현재자료 선택" button and a double click on a course run the same choosing slot.
    connect(select, &QPushButton::clicked, this, &EducationPicker::rdgSeekDblClick);
    connect(close, &QPushButton::clicked, this, &EducationPicker::bcmdCloseClick);
    connect(m_rdgSeek, &QAbstractItemView::doubleClicked, this, &EducationPicker::rdgSeekDblClick);
    // Before the first show, kind changes are ignored; showEvent does the first load itself.
    connect(m_cbEgubun, &QComboBox::currentTextChanged, this, [this] {
        if (m_shown)
            openCourses();
    });
    // Every change of the current course row reopens the member list for it.
    connect(m_fqrSeek, &RecordSet::currentRowChanged, this, [this] { openCourseMembers(); });
}

EducationPicker::~EducationPicker() = default;

void EducationPicker::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Loading happens only on the first show; later shows keep the lists as they are.
    if (m_shown)
        return;
    QStringList kinds;
    fill_item_values(module_db(), kinds, 17, QString());
    // Signals are blocked so that rebuilding the combo reports no text change. The kinds come from
    // item category 17.
    m_cbEgubun->blockSignals(true);
    m_cbEgubun->clear();
    m_cbEgubun->addItems(kinds);
    m_cbEgubun->setCurrentIndex(0);
    m_cbEgubun->blockSignals(false);
    setup_grid(m_rdgSeek);
    setup_grid(m_rdgMembers);
    apply_widths(m_rdgSeek);
    apply_widths(m_rdgMembers);
    // m_shown is set before the load so that kind changes made after this point reload the
    // courses.
    m_shown = true;
    openCourses();
}

void EducationPicker::openCourses()
{
    // Today is bound as yyyy-MM-dd text against EDUDATE, so only courses dated today or later are
    // listed.
    const QString today = Clock::today().toString(QStringLiteral("yyyy-MM-dd"));
    const QString kind = m_cbEgubun->currentText().trimmed();
    QString sql = QStringLiteral("SELECT * FROM education ");
    QVariantList binds;
    // A kind that is blank after trimming lists courses of every kind.
    if (!kind.isEmpty()) {
        sql += QStringLiteral("WHERE EGUBUN = ? AND EDUDATE >= ? ");
        binds << kind << today;
    } else {
        sql += QStringLiteral("WHERE EDUDATE >= ? ");
        binds << today;
    }
    // OID last so that the page order is total.
    sql += QStringLiteral("ORDER BY EDATE, ETITLE, OID");
    m_fqrSeek->close();
    if (!m_fqrSeek->open(sql, binds))
        show_message(this, m_fqrSeek->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
    // The member list is reopened even when the course query failed, so it never keeps a previous
    // course's members.
    openCourseMembers();
}

void EducationPicker::openCourseMembers()
{
    // A course whose row could not be read lists no one.
    const bool none = m_fqrSeek->isEmpty() || !m_fqrSeek->readCurrentRow()
                      || m_fqrSeek->text(QStringLiteral("OID")).isEmpty();
    // When no course can be read, "NOTFOUND" is bound in place of an OID. The same statement still
    // reopens the member set instead of leaving old rows in it.
    const QString course = none ? QStringLiteral("NOTFOUND") : m_fqrSeek->text(QStringLiteral("OID"));
    m_fqrMember->close();
    if (!m_fqrMember->open(QStringLiteral(" SELECT * FROM edumembers  WHERE educationoid = ? ORDER BY NAME, OID"),
                           {course}))
        show_message(this, m_fqrMember->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
}

void EducationPicker::rdgSeekDblClick()
{
    // Without an open set with a current row, choosing does nothing and the dialog stays open.
    if (!m_fqrSeek->isOpen() || m_fqrSeek->isEmpty() || m_fqrSeek->currentRow() < 0)
        return;
    // Without a target, the dialog just closes and m_result stays as it was (0 unless set before).
    if (m_target) {
        const RecordSet &r = *m_fqrSeek;
        EducationPick &p = *m_target;
        p.OID = cut(r.text(QStringLiteral("OID")), 22);
        p.USERID = cut(r.text(QStringLiteral("USERID")), 22);
        p.OFFICEID = cut(r.text(QStringLiteral("OFFICEID")), 22);
        p.EGUBUN = cut(r.text(QStringLiteral("EGUBUN")), 21);
        p.EDUDATE = cut(r.text(QStringLiteral("EDUDATE")), 21);
        p.EDUTIMES = cut(r.text(QStringLiteral("EDUTIMES")), 30);
        p.ETITLE = cut(r.text(QStringLiteral("ETITLE")), 121);
        p.EINSTRUCTOR = cut(r.text(QStringLiteral("EINSTRUCTOR")), 42);
        p.EWHERE = cut(r.text(QStringLiteral("EWHERE")), 63);
        // Counts go through toInt, so an empty or non-numeric value gives 0.
        p.EDUCOUNT = r.value(QStringLiteral("EDUCOUNT")).toInt();
        p.REGCOUNT = r.value(QStringLiteral("REGCOUNT")).toInt();
        p.PASSCOUNT = r.value(QStringLiteral("PASSCOUNT")).toInt();
        m_result = 1;
    }
    // close() runs closeEvent, which closes the course set, and ends exec with the flag already
    // set.
    close();
}

void EducationPicker::bcmdCloseClick()
{
    m_result = 0;
    close();
}

void EducationPicker::closeEvent(QCloseEvent *event)
{
    // The course set is closed however the dialog is closed: button, choice or window frame.
    m_fqrSeek->close();
    QDialog::closeEvent(event);
}

int open_education_picker(EducationPick &result)
{
    // The picker lives on the stack and is parented to the active window so that it stays modal
    // over it. Its flag is read before it is destroyed.
    EducationPicker picker(QApplication::activeWindow());
    picker.setTarget(&result);
    picker.exec();
    // The flag is 1 only when a course was copied into result, otherwise 0.
    return picker.resultFlag();
}

} // namespace quorvic
