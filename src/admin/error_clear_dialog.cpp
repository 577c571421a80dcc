/*
 * Builds the modal dialog that deletes one day's rows of a chosen table, and opens it at start
 * when asked. The date field is read-only and is filled only by the calendar picker. The combo box
 * supplies the table entry and the radio buttons supply the date kind. The delete button hands all
 * three to clear_error_records and shows the message for the result, keeping the outcome in
 * m_lastOutcome.
 */
#include "admin/error_clear_dialog.h"

#include "data/data_module.h"
#include "shell/main_window.h"
#include "widgets/calendar_dialog.h"
#include "widgets/dialogs.h"

#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvic {

ErrorClearDialog::ErrorClearDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmError_clear"));
    setWindowTitle(QStringLiteral("오류 레코드 삭제"));

    auto *layout = new QVBoxLayout(this);
    auto *explain = new QLabel(QStringList{QStringLiteral("프로그램 사용시 예기치 않는 상황(정전 등)으로 인해"),
                                           QStringLiteral("자료에 문제가 있을 경우 문제가 되는 자료( 레코드)를"),
                                           QStringLiteral("일자별로 일괄 삭제 하는 기능입니다."),
                                           QStringLiteral("다른 복구의 노력에도 불구하고 특정 자료에 의해 "),
                                           QStringLiteral("전체 자료가 읽혀지지 않을 경우 "),
                                           QStringLiteral("해당 날짜에 속하는 자료를 모두 일괄 삭제 합니다."),
                                           QStringLiteral("*"),
                                           QStringLiteral("* 삭제된 자료는 복구가 불가능 합니다. **")}
                                   .join(u'\n'),
                               this);
    explain->setObjectName(QStringLiteral("labInfo"));
    layout->addWidget(explain);

    auto *group = new QGroupBox(QStringLiteral("삭제할 자료 : 날짜 선택"), this);
    group->setObjectName(QStringLiteral("gbDelete"));
    auto *groupLayout = new QVBoxLayout(group);
    auto *row = new QHBoxLayout;
    m_edDay = new QLineEdit(group);
    m_edDay->setObjectName(QStringLiteral("edDay"));
    // Read-only, so the day can only come from the calendar picker, cut to the first ten
    // characters of what pick_date returns.
    m_edDay->setReadOnly(true);
    m_edDay->setMaxLength(10);
    // Sized to the width of a ten-character date text plus a fixed margin for the frame.
    m_edDay->setFixedWidth(m_edDay->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 24);
    row->addWidget(m_edDay);
    m_sbMarryday = new QToolButton(group);
    m_sbMarryday->setObjectName(QStringLiteral("sbMarryday"));
    m_sbMarryday->setText(QStringLiteral("..."));
    m_sbMarryday->setToolTip(QStringLiteral("날짜 선택"));
    row->addWidget(m_sbMarryday);
    row->addSpacing(12);
    m_cbTable = new QComboBox(group);
    m_cbTable->setObjectName(QStringLiteral("cbTable"));
    m_cbTable->addItems(error_clear_table_entries());
    // Starts on the empty entry, so a delete without a table choice ends as NoTable and runs
    // nothing.
    m_cbTable->setCurrentIndex(0);
    m_cbTable->setMinimumWidth(120);
    row->addWidget(m_cbTable);
    row->addStretch(1);
    groupLayout->addLayout(row);
    auto *radios = new QHBoxLayout;
    m_rbWdate = new QRadioButton(QStringLiteral("등록일"), group);
    m_rbWdate->setObjectName(QStringLiteral("rbWdate"));
    m_rbEdate = new QRadioButton(QStringLiteral("수정일"), group);
    m_rbEdate->setObjectName(QStringLiteral("rbEdate"));
    m_rbOid = new QRadioButton(QStringLiteral("등록일 ( OID )"), group);
    m_rbOid->setObjectName(QStringLiteral("rbOid"));
    // Matching by key prefix is the default date kind.
    m_rbOid->setChecked(true);
    radios->addWidget(m_rbWdate);
    radios->addWidget(m_rbEdate);
    radios->addWidget(m_rbOid);
    radios->addStretch(1);
    groupLayout->addLayout(radios);
    layout->addWidget(group);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *del = new QPushButton(QStringLiteral("삭제"), this);
    del->setObjectName(QStringLiteral("bcmdDelete"));
    // Neither button is auto-default, so Enter in the dialog does not press the delete button.
    del->setAutoDefault(false);
    auto *close = new QPushButton(QStringLiteral("닫기"), this);
    close->setObjectName(QStringLiteral("bcmdClose"));
    close->setAutoDefault(false);
    buttons->addWidget(del);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(m_sbMarryday, &QToolButton::clicked, this, &ErrorClearDialog::sbMarrydayClick);
    connect(del, &QPushButton::clicked, this, &ErrorClearDialog::bcmdDeleteClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void ErrorClearDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centres the dialog on its own screen, falling back to the primary screen; this runs on every
    // showing.
    if (QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

ErrorClearDate ErrorClearDialog::chosenDate() const
{
    if (m_rbWdate->isChecked())
        return ErrorClearDate::Wdate;
    if (m_rbEdate->isChecked())
        return ErrorClearDate::Edate;
    // With neither of the first two buttons checked, the key prefix is used, which matches the
    // default radio choice.
    return ErrorClearDate::Oid;
}

void ErrorClearDialog::bcmdDeleteClick()
{
    DataModule *dm = DataModule::instance();
    // Without a data module, an invalid connection is passed on and clear_error_records decides
    // the outcome.
    const QSqlDatabase db = dm ? dm->db() : QSqlDatabase();
    m_lastOutcome = clear_error_records(db, m_cbTable->currentText(), chosenDate(), m_edDay->text());
    // Refusals and failures get a warning icon; Deleted and the missing-choice outcomes get an
    // information icon.
    const bool bad = m_lastOutcome == ErrorClearOutcome::NoRight || m_lastOutcome == ErrorClearOutcome::Failed
                     || m_lastOutcome == ErrorClearOutcome::Unconfirmed;
    show_message(this, error_clear_message(m_lastOutcome), windowTitle(), QMessageBox::Ok,
                 bad ? QMessageBox::Warning : QMessageBox::Information);
}

void ErrorClearDialog::sbMarrydayClick()
{
    QString picked;
    // Only a confirmed pick changes the field; the text is cut to ten characters, the yyyy-MM-dd
    // length that error_clear_condition parses.
    if (pick_date(this, m_edDay->text(), &picked))
        m_edDay->setText(picked.left(10));
}

void open_error_clear_if_asked(MainWindow &window, const QStringList &arguments)
{
    // at(1) is the first argument after the program path; the upper-cased text need only contain
    // the word, so surrounding characters such as a leading slash still match.
    if (arguments.size() < 2 || !arguments.at(1).toUpper().contains(QStringLiteral("CLEAR_ERROR_RECORD")))
        return;
    // exec blocks until the dialog is closed, with the main window as its parent.
    ErrorClearDialog dialog(&window);
    dialog.exec();
}

} // namespace quorvic
