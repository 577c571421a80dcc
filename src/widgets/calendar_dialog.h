#pragma once

#include <QDialog>
#include <QString>

class QCalendarWidget;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

namespace quorvic {

// The calendar picker "달력": a month calendar with year and month boxes,
// month and year steps that keep the day valid, "오늘", and for a date and
// time the time panel pnTime with hour, minute and second boxes. Shown by
// pick_date / pick_datetime; the caller reads the OK flag and the result after
// it closes.
class CalendarDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CalendarDialog(QWidget *parent = nullptr);

    // Inputs, set before showing ("yyyy-mm-dd hh:nn:ss", "yyyy-mm-dd", "hh:nn:ss").
    void setDateTimeInput(const QString &text) { m_inDateTime = text; }
    void setDateInput(const QString &text) { m_inDate = text; }
    void setTimeInput(const QString &text) { m_inTime = text; }
    void setTimePanelVisible(bool visible);

    int okFlag() const { return m_ok; }
    QString resultDate() const { return m_resultDate; }         // "yyyy-mm-dd"
    QString resultDateTime() const { return m_resultDateTime; } // "yyyy-mm-dd hh:nn:ss"

    // The date the calendar shows.
    QDate calendarDate() const;

    void splitDateTimeInput();
    void parseTimeInput();
    void clampDay();

public slots:
    void formShow();
    void cbYearChange();
    void sbLleftClick();
    void sbLeftClick();
    void sbRightClick();
    void sbRrightClick();
    void label3Click();
    void calDateDblClick();
    void bcmdOkClick();
    void bcmdCancelClick();
    // Esc and closing cancel.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setCalendar(int year, int month, int day);
    void selectYearMonthItems();
    void setTimeBoxes(int hour, int minute, int second);

    QToolButton *m_sbLleft = nullptr;
    QToolButton *m_sbLeft = nullptr;
    QComboBox *m_cbYear = nullptr;
    QComboBox *m_cbMonth = nullptr;
    QToolButton *m_sbRight = nullptr;
    QToolButton *m_sbRright = nullptr;
    QCalendarWidget *m_calDate = nullptr;
    QWidget *m_pnTime = nullptr;
    QComboBox *m_cbSi = nullptr;
    QComboBox *m_cbBun = nullptr;
    QComboBox *m_cbCho = nullptr;
    QPushButton *m_Label3 = nullptr;
    QPushButton *m_bcmdOk = nullptr;
    QPushButton *m_bcmdCancel = nullptr;

    int m_ok = 0;
    QString m_inDateTime;
    QString m_inDate;
    QString m_inTime;
    int m_year = 0;
    int m_month = 0;
    int m_day = 0;
    int m_hour = 0;
    int m_minute = 0;
    int m_second = 0;
    QString m_resultDate;
    QString m_resultDateTime;
    bool m_shown = false;
    bool m_yearHandlerAttached = false;
};

// The picker while a pick_date / pick_datetime call shows it, else nullptr.
extern CalendarDialog *frmGetdate;

// Shows the picker without its time panel, on the initial date when that has
// exactly 10 characters (else today). On OK *result gets "yyyy-mm-dd" and
// true is returned; otherwise *result is empty.
bool pick_date(QWidget *parent, const QString &initial, QString *result);

// The same with the time panel; an initial text of exactly 19 characters
// ("yyyy-mm-dd hh:nn:ss") is handed over; *result gets "yyyy-mm-dd hh:nn:ss".
bool pick_datetime(QWidget *parent, const QString &initial, QString *result);

} // namespace quorvic
