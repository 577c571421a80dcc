/*
 * Keeps the start-up splash in a guarded global pointer and builds the splash form itself: a label
 * showing logo.jpg, or a titled fallback panel, with a version label laid over its bottom-right
 * corner. The form is sized to the picture and centred on the primary screen's work area when
 * built, and can later be moved to the work area's corner. A key press, or a mouse release on
 * either label, closes it.
 */
#include "shell/splash_screen.h"

#include "base/version.h"
#include "platform/program_folder.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace quorvic {

namespace {
// QPointer clears itself when the splash is deleted, so startup_splash returns null rather than a
// dangling pointer once the window is gone.
QPointer<SplashScreen> g_splash;
}

SplashScreen *startup_splash()
{
    return g_splash.data();
}

void set_startup_splash(SplashScreen *splash)
{
    g_splash = splash;
}

SplashScreen::SplashScreen(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLogo"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);

    imgLogo = new QLabel(this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setCursor(Qt::PointingHandCursor);
    imgLogo->setAlignment(Qt::AlignCenter);
    imgLogo->installEventFilter(this);

    const QPixmap picture(system_path(QStringLiteral("logo.jpg")));
    if (!picture.isNull()) {
        imgLogo->setPixmap(picture);
        imgLogo->resize(picture.size());
        setFixedSize(picture.size());
    } else {
        // Without its picture the splash stays a plain panel with the title.
        imgLogo->setText(QStringLiteral("Quorvic"));
        QFont f = imgLogo->font();
        f.setPointSize(20);
        f.setBold(true);
        imgLogo->setFont(f);
        imgLogo->setStyleSheet(QStringLiteral("background: white; color: #2f5597; border: 1px solid #2f5597;"));
        setFixedSize(320, 160);
        imgLogo->resize(size());
    }
    // The version in the bottom right corner, over the picture.
    labVersion = new QLabel(this);
    labVersion->setObjectName(QStringLiteral("labVersion"));
    labVersion->setText(QStringLiteral("버전 %1").arg(QString::fromUtf8(program_version())));
    labVersion->setStyleSheet(QStringLiteral("background: white; color: #2f5597; padding: 1px 4px;"));
    labVersion->adjustSize();
    // This runs only after the form's size is fixed. On the 320x160 panel, a 60x20 label lands at
    // (254, 134), 6 pixels in from the right and bottom edges.
    labVersion->move(width() - labVersion->width() - 6, height() - labVersion->height() - 6);
    labVersion->installEventFilter(this);
    // Centred on the work area until the start-up moves it.
    if (QScreen *s = QGuiApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
    }
}

void SplashScreen::moveToWorkAreaCorner()
{
    QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    const QRect r = s->availableGeometry();
    move(r.x() + r.width() - width(), r.y() + r.height() - height());
}

void SplashScreen::keyPressEvent(QKeyEvent *)
{
    close();
}

bool SplashScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Both labels carry this filter from the constructor. The release is consumed, so it goes no
    // further once the dialog closes.
    if ((watched == imgLogo || watched == labVersion) && event->type() == QEvent::MouseButtonRelease) {
        close();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace quorvic
