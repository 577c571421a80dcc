#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace quorvic {

// The values the alarm dialog shows and hands back.
struct AlarmDialogValues
{
    QString soundFile;
    QString text;
    bool repeat = false;
    int hour = 12;
    int minute = 0;
    int second = 0;
};

// The alarm dialog of the main window's clock.
class AlarmDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AlarmDialog(QWidget *parent = nullptr);

    // Fills the controls from the stored alarm.
    void setValues(const AlarmDialogValues &values);
    // What the controls hold: with the repeat box checked the hour is 12.
    AlarmDialogValues values() const;

    // 1 after sbSet, 0 otherwise.
    int result() const { return m_result; }

private:
    void chooseSoundFile();

    QComboBox *m_cbSi = nullptr;
    QComboBox *m_cbBun = nullptr;
    QComboBox *m_cbCho = nullptr;
    QCheckBox *m_cbLoop = nullptr;
    QLabel *m_soundFile = nullptr;
    QLineEdit *m_text = nullptr;
    int m_result = 0;
};

} // namespace quorvic
