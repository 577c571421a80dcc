#pragma once

#include "messaging/messaging_settings.h"

#include <QDialog>

#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace quorvic {

// "SMS 환경설정": the accounts of both messaging services, the callback and
// fax numbers, the fax cover defaults and the sample category titles. Works
// on its own copy of the settings, read from smsclient.ini when it shows and
// written back whole on save; the session's record is not touched.
class SmsConfigDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SmsConfigDialog(QWidget *owner = nullptr);

    // 1 after a save, 0 otherwise.
    quint8 savedFlag() const { return m_saved; }
    const MessagingSettings &settings() const { return m_settings; }

    // Reads the file into the dialog's record and fills every box; the
    // groups and the tab of a service the provider mode doesn't use are
    // hidden (their values are still saved).
    void formShow();
    // Checks both password pairs, copies the boxes into the record and
    // writes smsclient.ini; the dialog closes only when the file was written.
    void bcmdSaveClick();
    void bcmdCancelClick();
    // The page on registering a callback number, in the document viewer.
    void sbCallbacknum_infoClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *addEdit(const char *name, int maxBytes);
    void fillBoxes();

    MessagingSettings m_settings;
    quint8 m_saved = 0;
    bool m_shown = false;

    QTabWidget *m_pages = nullptr;
    QWidget *m_tsFax = nullptr;
    QGroupBox *m_gbUseridpwd_xroshot = nullptr;
    QGroupBox *m_gbFax_xroshot = nullptr;
    QGroupBox *m_gbUseridpwd_surem = nullptr;
    QLineEdit *m_edId = nullptr;
    QLineEdit *m_edPwd1 = nullptr;
    QLineEdit *m_edPwd2 = nullptr;
    QLineEdit *m_edXroshot = nullptr;
    std::array<QLineEdit *, 4> m_edRtel{};
    std::array<QLineEdit *, 2> m_edRfax{};
    QLineEdit *m_edId_surem = nullptr;
    QLineEdit *m_edPwd1_surem = nullptr;
    QLineEdit *m_edPwd2_surem = nullptr;
    QLineEdit *m_edSendName = nullptr;
    QLineEdit *m_edSendTel = nullptr;
    QLineEdit *m_edSendTitle = nullptr;
    QLineEdit *m_edSendMemo = nullptr;
    std::array<QLabel *, 9> m_labConv{};
    std::array<QLineEdit *, 9> m_edConv{};
};

} // namespace quorvic
