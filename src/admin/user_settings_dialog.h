#pragma once

#include <QDialog>
#include <QFrame>
#include <QString>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace quorvic {

struct ProgramSettings;
struct SessionUser;
class RecordSet;

// A colour rectangle of the settings dialog: shows a stored colour value and
// opens the colour dialog when clicked.
class ColorBox : public QFrame
{
    Q_OBJECT
public:
    explicit ColorBox(QWidget *parent = nullptr);
    // The stored colour number ($BBGGRR or a system colour).
    void setValue(int value);
    int value() const { return m_value; }
    QColor color() const;
    // Takes a colour chosen by the user.
    void setColor(const QColor &color);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    int m_value = 0;
};

// What the postal-code lookup hands back for the user's address.
struct AddressPick
{
    bool ok = false;
    QString zip;
    QString addr1;
    QString addr2;
};
// The postal-code lookup the dialog offers (installed by the member records,
// which own the lookup window); none installed leaves the lookup button
// disabled. The word is empty when the lookup starts without one.
using AddressLookup = std::function<AddressPick(QWidget *owner, const QString &word)>;
void set_config_address_lookup(AddressLookup lookup);

// The user settings dialog: the user's own details and password and the
// workstation's personal settings, loaded at every show and written back on
// "저장". The details and the password are the user's row of userinfo, read
// at the show: a save writes only the fields typed here, and only while the
// row still holds what was shown (another workstation's change is told and
// shown, never overwritten). The rest comes from and goes to the data
// module's ProgramSettings, address.ini and the autostart entry; a write that
// fails is told and the dialog stays open.
class UserSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit UserSettingsDialog(QWidget *parent = nullptr);

    void loadControls();
    // Checks the passwords, then saves and closes; false (message shown,
    // the dialog open) when something could not be saved.
    bool bcmdSaveClick();
    void bcmdCancelClick();
    // The colour dialog for one rectangle.
    void getTextcolor(ColorBox *box);

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildUserPage();
    QWidget *buildAdvicePage();
    QWidget *buildOtherPage();
    void updateSample();
    void lookupAddress(bool withWord);
    // The details: read from the user's row (or, when it can't be read,
    // shown from the session; a change of them is then refused), and
    // written back.
    void loadProfile();
    void showProfile(const SessionUser &user);
    void rememberShownProfile();
    // The details of the row read into the user's fields, cut to their widths.
    void takeRowProfile(SessionUser &user) const;
    bool saveProfile(bool newPassword, const QString &password);
    void stampChangeDate();
    QList<QLineEdit *> profileEdits() const;
    // A failed save's message; false, for the caller to return.
    bool refuse(const QString &text);

    ProgramSettings &m_settings;
    RecordSet *m_fqrUser;
    // The details as shown when they were last read, to tell what the user
    // typed.
    QStringList m_profileShown;
    QTabWidget *m_pages;
    QLabel *m_labId;
    QLineEdit *m_edName, *m_edUtel, *m_edUphon, *m_edEmail, *m_edWww, *m_edZip, *m_edAddr1, *m_edAddr2;
    QToolButton *m_sbAddrhome;
    QLineEdit *m_edUserpassword, *m_edUserpassword2;
    QCheckBox *m_cbConfigPwdchk, *m_cbLoginPwdchk, *m_cbAutostart;
    QComboBox *m_cbMaxlist;
    QLineEdit *m_edJmgubun[5];
    ColorBox *m_cbName_fcolor, *m_cbName_bcolor, *m_cbOffice_fcolor, *m_cbOffice_bcolor;
    ColorBox *m_cbHphone_fcolor, *m_cbHphone_bcolor, *m_cbTelo_fcolor, *m_cbTelo_bcolor;
    QFontComboBox *m_fcbFont;
    QComboBox *m_cbFsize;
    QCheckBox *m_ckFontbold;
    QLabel *m_labSample;
    QButtonGroup *m_rgForm_edit_position;
    QButtonGroup *m_rgNewpoint;
    QCheckBox *m_cbAutotel, *m_cbDdname_autoadd;
    QPushButton *m_bcmdSave, *m_bcmdCancel;
    bool m_loading = false;
    bool m_fontChosen = false; // the user picked a font (else the stored name stays)
};

// Opens the settings dialog modally over `owner`, after the login dialog when
// show_config_pwd is 1; false when that login failed.
bool open_config_dialog(QWidget *owner);

} // namespace quorvic
