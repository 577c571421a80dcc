#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QTableView;
class QToolButton;

namespace quorvic {

class FoundPhoneModel;
class PhoneLink;
class TelephonyState;

// The telephone search window "Moimstone Phone list": asks the network
// telephones on the local network (or at a typed address) who they are and
// lists every answer; applying a row hands its address and number back to
// the caller. The caller sets the control port, runs it modally and
// afterwards reads okFlag(), chosenAddress() and chosenNumber().
class PhoneListWindow : public QDialog
{
    Q_OBJECT
public:
    PhoneListWindow(TelephonyState &state, PhoneLink &link, QWidget *parent = nullptr);
    ~PhoneListWindow() override;

    void setPort(const QString &port) { m_port = port.left(7); }
    QString port() const { return m_port; }
    int okFlag() const { return m_ok; }
    QString chosenAddress() const { return m_address; }
    QString chosenNumber() const { return m_number; }

    // Handlers
    void formShow();
    void sbSeektelsClick();
    void labMsgClick();
    void sbRegistClick();
    void sbSelectClick();
    // The grid shows the table anew.
    void refresh();

protected:
    // Answers to a search are taken only while the window is shown.
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void search(quint8 discoveryFlag);

    TelephonyState &m_state;
    PhoneLink &m_link;
    FoundPhoneModel *m_model = nullptr;
    QToolButton *m_sbSeektels = nullptr;
    QLabel *m_labMsg = nullptr;
    QToolButton *m_sbRegist = nullptr;
    QToolButton *m_sbSelect = nullptr;
    QTableView *m_rdgMoimston = nullptr;
    QLineEdit *m_edIpwith = nullptr;
    QLabel *m_labIp = nullptr;
    int m_ok = 0;
    QString m_port;
    QString m_address;
    QString m_number;
    QString m_spare; // a further result text, always empty
};

// Registers the window as the telephony settings dialog's telephone search
// (the main window's link when there is a main window).
void register_phone_list_window();

} // namespace quorvic
