#pragma once

#include <QDialog>

class QLabel;

namespace quorvic {

// The splash form shown during start-up (bottom right of the work area) and
// later the About box: the picture system/logo.jpg with the program's version
// in its corner; a click on it or any key closes it.
class SplashScreen : public QDialog
{
    Q_OBJECT
public:
    explicit SplashScreen(QWidget *parent = nullptr);

    QLabel *imgLogo = nullptr;
    QLabel *labVersion = nullptr;

    // Moves the form to the bottom right corner of the screen's work area.
    void moveToWorkAreaCorner();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The splash of this start, while it exists (the main window frees it when
// it first shows).
SplashScreen *startup_splash();
void set_startup_splash(SplashScreen *splash);

} // namespace quorvic
