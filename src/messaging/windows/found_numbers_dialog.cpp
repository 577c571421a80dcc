/*
 * Asks, in a modal dialog, whether to add the numbers of every member a search found, then
 * delivers those numbers through read_found_numbers_told. The dialog records in m_result which
 * button closed it; the value is reset on each show, and the caller reads it and both check boxes
 * after exec. read_found_numbers_told hands the numbers over at once when the window's record set
 * holds every row. Otherwise it reads them asynchronously and passes them on only after a
 * completed read. In both cases the numbers are cut to those from a start row on.
 */
#include "messaging/windows/found_numbers_dialog.h"

#include "data/db_link.h"
#include "widgets/dialogs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSqlError>
#include <QVBoxLayout>

namespace quorvic {

FoundNumbersDialog::FoundNumbersDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSmsSend_mode"));
    setWindowTitle(QStringLiteral("문자발송 전화번호 등록"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(QStringLiteral("화면에 검색된 모든 자료의 휴대폰 번호를 자동으로 발송 대상에 등록합니다.\n"
                                           "( 동일한 번호는 중복 등록되지 않습니다 )"),
                            this);
    text->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(text);
    m_cbAfter = new QCheckBox(QStringLiteral("현재 위치 부터 나머지 자료에 대해서만 적용"), this);
    m_cbAfter->setObjectName(QStringLiteral("cbAfter"));
    layout->addWidget(m_cbAfter);
    auto *hint = new QLabel(QStringLiteral("(앞부분을 전송한 후 나머지 부분을 보낼때 사용하세요)"), this);
    hint->setObjectName(QStringLiteral("Label2"));
    layout->addWidget(hint);
    m_cbHome = new QCheckBox(QStringLiteral("집 전화 번호에 휴대폰 번호가 입력된 경우 함께 전송"), this);
    m_cbHome->setObjectName(QStringLiteral("cbHome"));
    layout->addWidget(m_cbHome);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *bcmdSend = new QPushButton(QStringLiteral("등록"), this);
    bcmdSend->setObjectName(QStringLiteral("bcmdSend"));
    bcmdSend->setDefault(true);
    auto *bcmdCancel = new QPushButton(QStringLiteral("취소"), this);
    bcmdCancel->setObjectName(QStringLiteral("bcmdCancel"));
    for (QPushButton *b : {bcmdSend, bcmdCancel}) {
        b->setMinimumSize(100, 32);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    // m_result is set to 0 before accept, since only this button yields 0. Every other way out
    // leaves -1.
    connect(bcmdSend, &QPushButton::clicked, this, [this] {
        m_result = 0;
        accept();
    });
    connect(bcmdCancel, &QPushButton::clicked, this, [this] {
        m_result = -1;
        reject();
    });
}

void FoundNumbersDialog::showEvent(QShowEvent *event)
{
    // Resetting on each show means a close box or Escape, which rejects without going through the
    // cancel lambda, still leaves -1 from the previous showing.
    m_result = -1;
    QDialog::showEvent(event);
}

bool FoundNumbersDialog::fromCurrentRow() const
{
    return m_cbAfter->isChecked();
}

bool FoundNumbersDialog::withHomeNumbers() const
{
    return m_cbHome->isChecked();
}

namespace {

// Starts at the key's row when the search found the key (keyRow ≥ 0), else at fromRow. For
// example, keyRow 5 with fromRow 3 gives rows 5 on, and keyRow -1 with fromRow 0 gives every
// number.
QList<FoundNumber> numbers_from(const FoundNumbers &found, int fromRow)
{
    const int first = found.keyRow >= 0 ? found.keyRow : fromRow;
    QList<FoundNumber> from;
    for (const FoundNumber &n : std::as_const(found.numbers)) {
        if (n.row >= first)
            from.append(n);
    }
    return from;
}

} // namespace

void read_found_numbers_told(QWidget *owner, const FoundSearch &search, const RecordSet &records, int fromRow,
                             const std::function<void(const QList<FoundNumber> &numbers)> &then)
{
    // When the records hold every row, then is called synchronously, before this function returns.
    if (holds_every_row(records)) {
        if (then)
            then(numbers_from(found_numbers_held(search, records), fromRow));
        return;
    }
    // owner is captured as a QPointer, which becomes null if the widget is destroyed while the
    // read runs.
    read_found_numbers(owner, search,
                       [owner = QPointer<QWidget>(owner), fromRow, then](long_read::Outcome outcome,
                                                                         const FoundNumbers &found,
                                                                         const QSqlError &error) {
                           // Only Failed shows a warning and only Done hands numbers on. Any other
                           // outcome, such as a stop, adds nothing silently.
                           if (outcome == long_read::Outcome::Failed)
                               show_message(owner, error_with_detail(kFoundNumbersNotRead, error), {},
                                            QMessageBox::Ok, QMessageBox::Warning);
                           if (outcome == long_read::Outcome::Done && then)
                               then(numbers_from(found, fromRow));
                       });
}

} // namespace quorvic
