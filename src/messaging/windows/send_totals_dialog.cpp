/*
 * Builds the totals window shown after a send: three bold, right-aligned counters, a red stop
 * notice that starts hidden, two hint lines and two buttons. The caller fills the counters with
 * setTotals and, when a send was cut short, calls setStopped to show the notice. The seek button
 * sets the result flag to 1 before accepting, while closing leaves it at -1, so the caller reads
 * resultFlag after exec to tell the two apart.
 */
#include "messaging/windows/send_totals_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvic {

SendTotalsDialog::SendTotalsDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSmsSendResult"));
    setWindowTitle(QStringLiteral("확인"));
    // Above every window, and not activated when shown: the engine's
    // exec() still makes it modal (and so active) as the send ends.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setAttribute(Qt::WA_ShowWithoutActivating, true);

    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    // Puts one caption and value pair on a grid row and returns the value label for the
    // constructor to keep; the value starts at "0" until setTotals runs.
    auto addLine = [&](int row, const QString &title, const char *name) {
        auto *caption = new QLabel(title, this);
        auto *value = new QLabel(QStringLiteral("0"), this);
        value->setObjectName(QLatin1String(name));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setMinimumWidth(80);
        QFont bold = value->font();
        bold.setBold(true);
        value->setFont(bold);
        grid->addWidget(caption, row, 0);
        grid->addWidget(value, row, 1);
        return value;
    };
    m_labTotal = addLine(0, QStringLiteral("전체전송 :"), "labTotal");
    m_labSend_true = addLine(1, QStringLiteral("전송완료 :"), "labSend_true");
    m_labSend_false = addLine(2, QStringLiteral("전송실패 :"), "labSend_false");
    layout->addLayout(grid);
    m_labStopped = new QLabel(this);
    m_labStopped->setObjectName(QStringLiteral("labStopped"));
    m_labStopped->setWordWrap(true);
    m_labStopped->setStyleSheet(QStringLiteral("color: #c00000;"));
    // Stays hidden, and takes no room in the layout, until setStopped fills and shows it.
    m_labStopped->hide();
    layout->addWidget(m_labStopped);
    auto *hint1 = new QLabel(QStringLiteral("전송 결과에 대한 자세한 내용은 "), this);
    hint1->setObjectName(QStringLiteral("Label4"));
    layout->addWidget(hint1);
    auto *hint2 = new QLabel(QStringLiteral("[전송 결과 조회] 버턴을 클릭해 주세요! "), this);
    hint2->setObjectName(QStringLiteral("Label5"));
    layout->addWidget(hint2);

    auto *buttons = new QHBoxLayout;
    auto *bcmdSeek = new QPushButton(QStringLiteral("전송 결과 조회"), this);
    bcmdSeek->setObjectName(QStringLiteral("bcmdSeek"));
    auto *bcmdClose = new QPushButton(QStringLiteral("닫기"), this);
    bcmdClose->setObjectName(QStringLiteral("bcmdClose"));
    // Enter presses the close button, which rejects and leaves m_result at -1, so only a click on
    // the seek button yields 1.
    bcmdClose->setDefault(true);
    for (QPushButton *b : {bcmdSeek, bcmdClose}) {
        b->setMinimumSize(110, 32);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    // m_result is set before accept(), so the caller that reads resultFlag after exec returns
    // already sees 1.
    connect(bcmdSeek, &QPushButton::clicked, this, [this] {
        m_result = 1;
        accept();
    });
    connect(bcmdClose, &QPushButton::clicked, this, &QDialog::reject);
}

void SendTotalsDialog::setTotals(int total, int sent, int failed)
{
    m_labTotal->setText(QString::number(total));
    m_labSend_true->setText(QString::number(sent));
    m_labSend_false->setText(QString::number(failed));
}

void SendTotalsDialog::setStopped(bool left, bool logged)
{
    // With neither flag set, only the first sentence shows. `logged` continues that line, and
    // `left` starts a new paragraph after a line break; the word wrap set on the label folds the
    // longer text.
    QString text = QStringLiteral("발송을 중지했습니다.");
    if (logged)
        text += QStringLiteral(" 보내지 않은 수신자는 발송 기록 파일(Log/send_log.txt)에 적었습니다.");
    if (left)
        text += QStringLiteral("\n서비스가 응답하지 않아 마지막 요청의 결과는 알 수 없습니다(전송실패로 셉니다). 그 "
                               "응답이 올 때까지 이 서비스로는 보낼 수 없으니 잠시 후 다시 보내 주세요.");
    // Replaces any earlier text, so a second call shows only the newest state.
    m_labStopped->setText(text);
    m_labStopped->show();
}

} // namespace quorvic
