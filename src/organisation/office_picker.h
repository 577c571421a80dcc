#pragma once

#include "base/oid_text.h"
#include "data/office_record.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace quorvic {

class DataGrid;
class OfficeEditPanel;
class RecordSet;

// "조합 찾기": searches the cooperatives (table office), lets the user add or
// edit one in the shared edit panel and, while "선택" is shown, hands the
// current row back in the target record with the result flag 1.
class OfficePicker : public QDialog
{
    Q_OBJECT
public:
    explicit OfficePicker(QWidget *parent = nullptr);
    ~OfficePicker() override;

    void setTarget(OfficeRecord *target) { m_target = target; }
    int resultFlag() const { return m_result; }
    // The caller shows the select button to pick with the window.
    void setSelectVisible(bool on);
    RecordSet *records() const { return m_fqrOffice; }
    OfficeEditPanel *editPanel() const { return m_panel; }

    void clearSearch();
    void bcmdSeekClick();
    void bcmdSelectClick();
    void bcmdCloseClick();
    void sbAppendClick();
    void sbSaveClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void dsOfficeStateChange();
    bool beforePost(RecordSet &office, QString *error);

    RecordSet *m_fqrOffice;
    DataGrid *m_rdgOffice;
    OfficeEditPanel *m_panel;
    QLineEdit *m_edOffice;
    QComboBox *m_cbOfficegubun;
    QComboBox *m_cbYoohung;
    QComboBox *m_cbMkgubun;
    QComboBox *m_cbMkstep;
    QComboBox *m_cbUptae;
    QComboBox *m_cbUpjong;
    QPushButton *m_sbAppend;
    QPushButton *m_sbSave;
    QPushButton *m_bcmdClose;
    QPushButton *m_bcmdSelect;
    OidText m_oid;
    OfficeRecord *m_target = nullptr;
    int m_result = 0;
    bool m_selectVisible = false;
    bool m_shown = false;
};

} // namespace quorvic
