#pragma once

#include "base/oid_text.h"
#include "data/record_set.h"
#include "organisation/office_list_query.h"

#include <QHash>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace quorvic {

class DataGrid;
class DataModule;
class FieldComboBox;
class FieldDateEdit;
class FieldLineEdit;
class FieldMemo;
class FieldNumberEdit;
class ListEntry;

// The cooperative list (view 1): rows of table office with a search panel
// above the grid, the current cooperative's edit panel below it and beside
// that the members (table addr) of the current cooperative. Titles sort the
// list (the sort is kept in address.ini), the grid's layout is kept in
// system/gridoffice.ini and the shown columns in the column file
// gridoffice.fini. The list shows every cooperative, whatever the user's data
// scope.
class OfficeList : public QWidget
{
    Q_OBJECT
public:
    explicit OfficeList(QWidget *parent = nullptr);
    ~OfficeList() override;

    RecordSet *fqrOffice() const { return m_fqrOffice; }
    RecordSet *fqrMember() const { return m_fqrMember; }
    DataGrid *rdgOffice() const { return m_rdgOffice; }
    DataGrid *rdgMember() const { return m_rdgMember; }
    ListEntry *entry() const { return m_entry; }
    OfficeListQuery &query() { return m_query; }
    OidText &keyCounter() { return m_oid; }
    // The statement and values of the last load.
    SqlCondition lastStatement() const { return m_lastStatement; }

    // Handlers.
    void formShow();
    void bcmdSeekClick();
    void bcmdSeekinitialClick();
    void clearSearch();
    bool openOffices(const std::optional<SqlCondition> &condition = std::nullopt,
                     const std::optional<QString> &order = std::nullopt);
    void rdgOfficeTitleClick(int column);
    void markSortTitle(const QString &field, bool descending);
    void loadSortSetting();
    void sbAppendClick();
    void sbSaveClick();
    void sbDeleteClick();
    void bcmdUndoClick();
    // Enter in the address box.
    void dbeAddrEnter();
    void dbeTelExit();
    void dbeFaxExit();
    void sbMkdateClick();
    // A category label ("조합구분▼" 32, "조합유형▼" 11, "업태▼" 14, "업종▼" 15,
    // "설립구분▼" 12, "설립단계▼" 13).
    void categoryLabelClick(int category);
    void labArea1Click();
    void dbcArea1Change();
    void dbcArea2Enter();
    void openOfficeMembers();
    void bcmdExcelClick();
    void nnVisibleClick();
    void N1Click();
    void saveLayout();
    void restoreLayout();
    // Scrolls the grid by one column within the arrow keys' limits.
    void scrollColumns(int step);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    QWidget *buildSearchPanel();
    QWidget *buildEditPanel();
    void dsOfficeStateChange(RecordState state);
    void fillRegions();
    void fillDistricts(const QString &region);
    void fillCategories();
    void updateCount();
    void formatPhoneField(const QString &field, FieldLineEdit *box);
    QStringList gridFields() const;
    QComboBox *searchComboOf(int category) const;
    FieldComboBox *editComboOf(int category) const;

    DataModule *m_dm = nullptr;
    OfficeListQuery m_query;
    OidText m_oid;
    SqlCondition m_lastStatement;
    RecordSet *m_fqrOffice;
    RecordSet *m_fqrMember;
    ListEntry *m_entry;
    DataGrid *m_rdgOffice = nullptr;
    DataGrid *m_rdgMember = nullptr;
    QMenu *m_pmMain = nullptr;

    QLineEdit *m_edOffice = nullptr;
    QComboBox *m_cbOfficegubun = nullptr;
    QComboBox *m_cbYoohung = nullptr;
    QComboBox *m_cbMkgubun = nullptr;
    QComboBox *m_cbMkstep = nullptr;
    QComboBox *m_cbUptae = nullptr;
    QComboBox *m_cbUpjong = nullptr;

    FieldLineEdit *m_dbeOffice = nullptr;
    FieldLineEdit *m_dbeZip = nullptr;
    FieldLineEdit *m_dbeAddr = nullptr;
    FieldLineEdit *m_dbeAddretc = nullptr;
    FieldLineEdit *m_dbeTel = nullptr;
    FieldLineEdit *m_dbeFax = nullptr;
    FieldNumberEdit *m_dbeMembers = nullptr;
    FieldNumberEdit *m_dbeExecutives = nullptr;
    FieldNumberEdit *m_rxdbcPrice = nullptr;
    FieldDateEdit *m_dbeMkdate = nullptr;
    FieldComboBox *m_dbcbOfficegubun = nullptr;
    FieldComboBox *m_dbcbYoohung = nullptr;
    FieldComboBox *m_dbcbUptae = nullptr;
    FieldComboBox *m_dbcbUpjong = nullptr;
    FieldComboBox *m_dbcbMkgubun = nullptr;
    FieldComboBox *m_dbcbMkstep = nullptr;
    FieldComboBox *m_dbcArea1 = nullptr;
    FieldComboBox *m_dbcArea2 = nullptr;
    FieldMemo *m_dbmmMemo1 = nullptr;
    FieldMemo *m_dbmmMemo2 = nullptr;
    QPushButton *m_sbAppend = nullptr;
    QPushButton *m_sbDelete = nullptr;
    QPushButton *m_sbSave = nullptr;
    QPushButton *m_bcmdUndo = nullptr;
    QPushButton *m_bcmdSelect = nullptr;

    bool m_shown = false;
    bool m_columnMoved = false;
};

// Registers the organisation views of the main window: the cooperative list
// (view 1), the cases (2), the courses (3), the follow-ups (5) and the
// visit requests (16).
void register_organisation_views();

} // namespace quorvic
