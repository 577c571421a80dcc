#pragma once

#include "messaging/auto_message.h"
#include "messaging/messaging_settings.h"

#include <QWidget>

#include <array>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quorvic {

class ByteLimitedMemo;

// "자동알림 서비스" (tsCallback), the composer's page of the automatic
// messages after calls: the first-caller rule, the callback number they
// carry and, for the first ring, the answered call and the missed call, a
// switch, text, title and picture. It edits the fields of a MessagingSettings
// and sends nothing. Edits live in the controls until storeAutoNotify copies
// them into a record (the composer does so when the page is left, and "적용"
// also writes smsclient.ini).
class ComposerAutoPage : public QWidget
{
    Q_OBJECT
public:
    explicit ComposerAutoPage(QWidget *parent = nullptr);

    // The controls from the record (the window's start values).
    void fill(const MessagingSettings &settings);
    // The controls into the record, every text cut to its field's width.
    void storeAutoNotify(MessagingSettings &settings) const;
    // The composer's callback numbers as cbUrlCallback_tel's items; its
    // text the stored number.
    void setCallbackItems(const QStringList &items, const QString &stored);

    // "적용": stored into the data module's record and written to
    // smsclient.ini, then "적용 되었습니다." (or why the file was not written).
    void sbUrl_applyClick();

    // The look-up choice only with cbFirstcall ticked; the period only with
    // it ticked and the look-up in the call log.
    void cbFirstcallClick();
    void rgAready_seekmodeClick();
    void showFirstCallPeriod();

    // The "지우기" label of a group: its title and text emptied.
    void labUrlClick(AutoMoment group);
    // "사진": a picture chosen from MmsSample for the group.
    void sbUrlGetimageClick(AutoMoment group);
    // The clear-picture button: the group without a picture.
    void sbUrlImageClearClick(AutoMoment group);
    // Shows the picture (a .jpg that exists) in the control, which then
    // holds its path; anything else leaves the group without a picture.
    void showAutoNotifyImage(const QString &path, QLabel *control);
    // Forgets the control's picture and shows its placeholder.
    void showAutoNotifyPlaceholder(QLabel *control);

    // The path a picture control holds; empty: no picture.
    static QString picturePath(const QLabel *control);
    QLabel *pictureControl(AutoMoment group) const;

private:
    struct Group
    {
        QCheckBox *on = nullptr;
        ByteLimitedMemo *memo = nullptr;
        QLineEdit *title = nullptr;
        QLabel *picture = nullptr;
    };
    QGroupBox *buildGroup(AutoMoment group, const QString &caption, const QString &suffix);
    Group &group(AutoMoment moment) { return m_groups[size_t(moment)]; }
    const Group &group(AutoMoment moment) const { return m_groups[size_t(moment)]; }
    bool eventFilter(QObject *watched, QEvent *event) override;

    QCheckBox *m_cbFirstcall = nullptr;
    QGroupBox *m_rgAready_seekmode = nullptr;
    QButtonGroup *m_seekMode = nullptr;
    QWidget *m_pnAlready_gugan = nullptr;
    QComboBox *m_cbFirst_gugan = nullptr;
    QComboBox *m_cbUrlCallback_tel = nullptr;
    std::array<Group, 3> m_groups;
    std::array<QLabel *, 3> m_clearLabels{};
};

} // namespace quorvic
