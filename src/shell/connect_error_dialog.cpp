/*
 * Builds a fixed-size white dialog that says the database connection failed. It can show the
 * driver's reason in a grey, selectable label and offers a question icon that opens the help page.
 * install_connect_error_dialog registers a handler with the data module. Each time that handler
 * fires, it builds a new dialog, passes the module's last connection error through setDetail and
 * runs it modally. The icon is a plain label: an event filter turns a mouse release on it into
 * imgVistaClick, which reads the browser links and launches PageLens.exe with the
 * failed-connection help address.
 */
#include "shell/connect_error_dialog.h"

#include "data/data_module.h"
#include "data/db_link.h"

#include "settings/browser_links.h"
#include "platform/process_launch.h"
#include "platform/program_folder.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace quorvic {

ConnectErrorDialog::ConnectErrorDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDatabase_connect_error"));
    setWindowTitle(QStringLiteral("데이터베이스 연결"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setText(QStringLiteral("DATABASE 연결에 실패했습니다.\n"
                                   "확인 후 다시 시작해 주세요.\n"
                                   "\n"
                                   "연결 문제 해결 방법을 보시려면 \n"
                                   "아래부분을 클릭해 주세요"));

    labDetail = new QLabel(this);
    labDetail->setObjectName(QStringLiteral("labDetail"));
    labDetail->setWordWrap(true);
    labDetail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    labDetail->setStyleSheet(QStringLiteral("color: #606060"));
    labDetail->hide();

    imgVista = new QLabel(this);
    imgVista->setObjectName(QStringLiteral("imgVista"));
    imgVista->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(48, 48));
    imgVista->setCursor(Qt::PointingHandCursor);
    imgVista->setAlignment(Qt::AlignCenter);
    imgVista->installEventFilter(this);

    bcmdClose = new QPushButton(QStringLiteral("닫기"), this);
    bcmdClose->setObjectName(QStringLiteral("bcmdClose"));
    bcmdClose->setDefault(true);
    connect(bcmdClose, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    layout->addWidget(Label1);
    layout->addWidget(labDetail);
    layout->addWidget(imgVista);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bcmdClose);
    buttons->addStretch();
    layout->addLayout(buttons);
    // With a fixed-size constraint the window follows the layout's size hint, so it grows or
    // shrinks when setDetail shows or hides labDetail.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void ConnectErrorDialog::setDetail(const QString &driverText)
{
    const QString text = driverText.trimmed();
    // Text of only whitespace counts as empty, so the label is hidden instead of showing empty
    // brackets; for example "  timeout " becomes "(timeout)".
    labDetail->setText(text.isEmpty() ? QString() : QStringLiteral("(%1)").arg(text));
    labDetail->setVisible(!text.isEmpty());
}

void ConnectErrorDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred across, and one own height above the middle.
    if (QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        // Example: a 1920x1080 screen at (0,0) and a 400x300 frame give x = (1920-400)/2 = 760 and
        // y = 540 - 150 - 300 = 90.
        const QRect s = screen->geometry();
        const QSize me = frameGeometry().size();
        move(s.x() + (s.width() - me.width()) / 2, s.y() + s.height() / 2 - me.height() / 2 - me.height());
    }
}

bool ConnectErrorDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == imgVista && event->type() == QEvent::MouseButtonRelease) {
        imgVistaClick();
        // Returning true consumes the release on the icon; every other event, including the press,
        // goes on to the base filter.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ConnectErrorDialog::imgVistaClick()
{
    BrowserLinks links;
    load_browser_links(links);
    launch_program(program_path(QStringLiteral("PageLens.exe")),
                   QStringList{QStringLiteral("url:%1").arg(links.www_db_not_connect)});
}

void install_connect_error_dialog(DataModule &dm)
{
    // The handler captures dm by reference, so the data module must outlive the handler it stores.
    dm.setConnectErrorHandler([&dm] {
        // The dialog has no parent and lives on the stack, so it is destroyed as soon as exec()
        // returns.
        ConnectErrorDialog dlg(nullptr);
        dlg.setDetail(dm.lastConnectError());
        dlg.exec();
    });
}

} // namespace quorvic
