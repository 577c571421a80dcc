#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

namespace quorvic {

// The connection-error dialog: the database could not be reached.
class ConnectErrorDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ConnectErrorDialog(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    // The driver's own words, under ours (hidden when there are none).
    QLabel *labDetail = nullptr;
    QLabel *imgVista = nullptr;
    QPushButton *bcmdClose = nullptr;

    void setDetail(const QString &driverText);

    // The help page for a failed connection in the document viewer.
    void imgVistaClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

class DataModule;

// Makes the data module show the connection-error dialog, with the driver's
// reason, when a connection fails.
void install_connect_error_dialog(DataModule &dm);

} // namespace quorvic
