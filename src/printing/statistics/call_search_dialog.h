#pragma once

#include "printing/statistics/call_search_condition.h"

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QLineEdit;

namespace quorvic {

// "자료찾기" of the call statistics: criteria over the call log, handed back
// as a condition text without WHERE. Its lists are filled at every showing,
// and the period starts as today.
class CallSearchDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CallSearchDialog(QWidget *parent = nullptr);

    QString conditionText() const { return m_condition; }
    bool isOk() const { return m_ok; }

    void FillLists();
    // "검색": builds the condition and closes.
    void btnOkClick();
    void btnCancelClick();
    // The calendar buttons: tag 1 the start, tag 2 the end of the period.
    void sbBirthdayClick(int tag);
    CallSearchInputs inputs() const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *addEdit(const char *name, int maxLength);
    QComboBox *addList(const char *name, int maxLength);

    QString m_condition;
    bool m_ok = false;
    QLineEdit *m_edName, *m_edTel, *m_edTel1, *m_edTel2, *m_edSdate, *m_edEdate, *m_edDoc, *m_edMemo;
    QComboBox *m_cbUserlist, *m_cbSdmode, *m_cbSdgubun, *m_cbSdstep, *m_cbSduser, *m_cbSdyoohung, *m_cbSdlevel,
        *m_cbSdpath, *m_cblGubun;
    QButtonGroup *m_rgSubal;
};

} // namespace quorvic
