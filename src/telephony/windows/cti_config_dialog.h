#pragma once

#include "base/oid_text.h"
#include "data/session_user.h"

#include <QDialog>
#include <QHash>
#include <QSqlDatabase>
#include <QStringList>

#include <array>
#include <functional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFontComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QToolButton;

namespace quorvic {

class DataGrid;
class FieldLineEdit;
class PortSearchWindow;
class RecordSet;
class TelephonyState;
enum class RecordState;

// The telephony settings dialog "CTI 환경설정": the device family and its
// port, own numbers, pop-ups, sounds, fonts, recording, the central server,
// the carrier centrex account with five outside lines, the network
// telephone, the IP exchange and the shared telephone list (table phonelist).
// It loads the settings into the telephony state when it shows and stores
// them with its save; applying them is the business of the telephony restart
// that follows the dialog.
class CtiConfigDialog : public QDialog
{
    Q_OBJECT
public:
    // `arguments` are the program's start arguments (the option MASTER
    // also edits the IP-exchange profile file).
    CtiConfigDialog(TelephonyState &state, const QSqlDatabase &db, const SessionUser &user,
                    const QStringList &arguments, QWidget *parent = nullptr);
    ~CtiConfigDialog() override;

    // Called by a successful save (the main window's phone_config_pending).
    void setOnSaved(std::function<void()> f) { m_onSaved = std::move(f); }
    // The ports the system reports, for the port list (system_serial_ports()
    // unless set).
    void setSystemPorts(const QStringList &ports) { m_systemPorts = ports; m_systemPortsSet = true; }
    // Runs on each port search window before it is shown (tests give it
    // their ports and start it).
    void setPortSearchSetup(std::function<void(PortSearchWindow &)> f) { m_portSearchSetup = std::move(f); }

    int chosenKind() const { return m_chosenKind; }
    bool saved() const { return m_saved; }
    RecordSet *phoneList() const { return m_fqrPhonelist; }

    // Checking a check box or radio button from code runs its click handler,
    // as a user's click does (a radio button only when it becomes checked).
    void setCheckedByCode(QAbstractButton *button, bool on);

    // Handlers
    void formShow();
    void showDeviceTabs(int kind);
    void bcmdSaveClick();
    void bcmdCancelClick();
    void rbNoneClick(QAbstractButton *sender);
    void sbSeekportClick();
    void searchSerialPort();
    void sbSound_findClick();
    void sbSound_notfindClick();
    void sbPlayerClick();
    void sbRecpathClick();
    void cbCtipublicClick();
    void cbCtiipautoClick();
    void cbAutorecordingClick();
    void rbNetdirClick(QAbstractButton *sender);
    void sbKtlineClick();
    void sbKtcidinfoClick();
    void sbLgRegistClick();
    void sbLginfoClick();
    void edLg070idChange();
    void cbPhoneviewClick();
    void cbPhoneview_lgClick();
    void sbSeek_moimstonesClick();
    void pcCticonfigChange(int index);
    void pcCticonfigChanging(int leaving);
    void openPhoneList();
    void setPhoneListButtons(int editing);
    void bcmdAppendClick();
    void bcmdDeleteClick();
    void bcmdSave2Click();
    void fontPreviewChange();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    QWidget *buildBasicPage();
    QWidget *buildDevicePage();
    QWidget *buildLgPage();
    QWidget *buildMoimstonePage();
    QWidget *buildMypbxPage();
    QWidget *buildRecordPage();
    QWidget *buildPhoneListPage();
    QWidget *buildEtcPage();
    void onClick(QAbstractButton *button, std::function<void()> handler);
    void nextComponentOn(QWidget *w);
    void pickSound(QLabel *label, const QString &fallback);
    int pageIndex(QWidget *page) const;
    bool validateInputs(QString *message, QWidget **focus);
    void dsPhonelistStateChange(RecordState state);
    void showError(const QString &text);

    TelephonyState &m_state;
    QSqlDatabase m_db;
    SessionUser m_user;
    bool m_master = false;
    std::function<void()> m_onSaved;
    QStringList m_systemPorts;
    bool m_systemPortsSet = false;
    std::function<void(PortSearchWindow &)> m_portSearchSetup;
    QHash<QAbstractButton *, std::function<void()>> m_clickHandlers;

    int m_chosenKind = 0;
    int m_loadedKind = 0;
    bool m_shown = false;
    bool m_saved = false;
    int m_currentPage = -1;
    OidText m_oid;

    QTabWidget *m_pcCticonfig = nullptr;
    QWidget *m_tsBasic = nullptr;
    QWidget *m_tsDevice = nullptr;
    QWidget *m_tsLg = nullptr;
    QWidget *m_tsMoimstone = nullptr;
    QWidget *m_tsMypbx = nullptr;
    QWidget *m_tsRecord = nullptr;
    QWidget *m_tsPhonelist = nullptr;
    QWidget *m_tsEtc = nullptr;

    // basic page
    QComboBox *m_cbDdd = nullptr;
    QLineEdit *m_edTel_middle = nullptr;
    QLineEdit *m_edTel_tail = nullptr;
    QLineEdit *m_edKeyphoneno = nullptr;
    QLineEdit *m_edCtimainip = nullptr;
    QLineEdit *m_edCtimainport = nullptr;
    QCheckBox *m_cbCtipublic = nullptr;
    QCheckBox *m_cbCtiipauto = nullptr;
    QGroupBox *m_gbCidmode = nullptr;
    QButtonGroup *m_gbCidmodeButtons = nullptr;
    QLineEdit *m_edPrenum = nullptr;
    QLineEdit *m_edCallme = nullptr;
    QCheckBox *m_cbIn2inskip = nullptr;
    QCheckBox *m_cbSavectiinfo = nullptr;

    // device page
    std::array<QRadioButton *, 20> m_kindButtons{};
    QLabel *m_labKind = nullptr;
    QCheckBox *m_cbAutorun = nullptr;
    QCheckBox *m_cbInsound = nullptr;
    QLabel *m_labInsound_found = nullptr;
    QLabel *m_labInsound_notfound = nullptr;
    QToolButton *m_sbSound_find = nullptr;
    QToolButton *m_sbSound_notfind = nullptr;
    QGroupBox *m_gbPort = nullptr;
    QComboBox *m_combPort = nullptr;
    QPushButton *m_sbSeekport = nullptr;
    QLabel *m_labModel = nullptr;
    QPushButton *m_sbKtline = nullptr;
    QPushButton *m_sbKtcidinfo = nullptr;

    // carrier page
    QLineEdit *m_edLgip = nullptr;
    QLineEdit *m_edLg070id = nullptr;
    QLineEdit *m_edLgid = nullptr;
    QLineEdit *m_edLgpwd = nullptr;
    QPushButton *m_sbLgRegist = nullptr;
    QPushButton *m_sbLginfo = nullptr;
    std::array<QLineEdit *, 6> m_edTel_title{};
    std::array<QLineEdit *, 6> m_edTel_no{};
    std::array<QLineEdit *, 6> m_edTel_pwd{};
    std::array<QLineEdit *, 6> m_edTel_keyno{};
    std::array<QCheckBox *, 6> m_cbDcs{};
    QRadioButton *m_rbFirst_my = nullptr;
    QRadioButton *m_rbFirst_you = nullptr;
    QCheckBox *m_cbPhoneview_lg = nullptr;

    // network telephone page
    QLineEdit *m_edVoipip = nullptr;
    QLineEdit *m_edVoipport = nullptr;
    QLineEdit *m_edVoipid = nullptr;
    QLineEdit *m_edVoippassword = nullptr;
    QGroupBox *m_rgModel = nullptr;
    QButtonGroup *m_rgModelButtons = nullptr;
    std::array<QSlider *, 7> m_sliders{};
    QLineEdit *m_edCfa_number = nullptr;
    QToolButton *m_sbHandset = nullptr;
    QToolButton *m_sbHeadset = nullptr;
    QPushButton *m_sbSeek_moimstones = nullptr;
    QCheckBox *m_cbPhoneview = nullptr;

    // IP exchange page
    QLineEdit *m_edMypbxIp = nullptr;
    QLineEdit *m_edMypbxport = nullptr;
    QLineEdit *m_edMypbxId = nullptr;
    QLineEdit *m_edMypbxPassword = nullptr;
    QWidget *m_pnMypbx_info = nullptr;
    QLineEdit *m_edMypbxFtpPort = nullptr;
    QLineEdit *m_edMypbxFtpId = nullptr;
    QLineEdit *m_edMypbxFtpPassword = nullptr;

    // recording page
    QCheckBox *m_cbAutorecording = nullptr;
    QComboBox *m_cbSkiptime = nullptr;
    QCheckBox *m_cbMydowndelete = nullptr;
    QLineEdit *m_edRecpath = nullptr;
    QToolButton *m_sbRecpath = nullptr;
    QRadioButton *m_rbNetdir = nullptr;
    QRadioButton *m_rbFtpdir = nullptr;
    QWidget *m_pnFtpdir = nullptr;
    QLineEdit *m_edFtpdir_ip = nullptr;
    QLineEdit *m_edFtpdir_port = nullptr;
    QLineEdit *m_edFtpdir_id = nullptr;
    QLineEdit *m_edFtpdir_pwd = nullptr;
    QLineEdit *m_edFtpdir_url = nullptr;
    QLabel *m_labPlayer = nullptr;
    QToolButton *m_sbPlayer = nullptr;
    QPlainTextEdit *m_mmRecord_checkup = nullptr;
    QCheckBox *m_cbRecord_checkup = nullptr;

    // telephone list page
    RecordSet *m_fqrPhonelist = nullptr;
    DataGrid *m_rdgCti = nullptr;
    FieldLineEdit *m_dbePhone = nullptr;
    FieldLineEdit *m_dbeCalltitle = nullptr;
    QPushButton *m_bcmdAppend = nullptr;
    QPushButton *m_bcmdDelete = nullptr;
    QPushButton *m_bcmdSave2 = nullptr;

    // other page
    QFontComboBox *m_view_main_fontname = nullptr;
    QComboBox *m_view_main_fontsize = nullptr;
    QCheckBox *m_view_main_fontbold = nullptr;
    QFontComboBox *m_view_sub_fontname = nullptr;
    QComboBox *m_view_sub_fontsize = nullptr;
    QCheckBox *m_view_sub_fontbold = nullptr;
    QLabel *m_mmledTel = nullptr;
    QLabel *m_labTrunknumtitle = nullptr;
    QGroupBox *m_rgPopup_mode = nullptr;
    QButtonGroup *m_rgPopup_modeButtons = nullptr;
    QGroupBox *m_rgManinfo = nullptr;
    QButtonGroup *m_rgManinfoButtons = nullptr;
    QComboBox *m_cbViewtimes = nullptr;

    // bottom panel
    QLabel *m_labMyip = nullptr;
    QPushButton *m_bcmdSave = nullptr;
    QPushButton *m_bcmdCancel = nullptr;
};

} // namespace quorvic
