#pragma once

#include "base/oid_text.h"
#include "data/record_set.h"

#include <QDialog>

class QPushButton;

namespace quorvic {

class DataGrid;
class FieldLineEdit;
class ListEntry;

// The two-list editor of the regions (table area1) and their districts
// (table area2), opened modally from the region labels of the cooperative
// windows. A district hangs under a region by the region's name. Both lists
// show the user's data scope; one key counter serves both tables, so the
// keys made in one window are consecutive. The two lists are never edited at
// the same time.
class AreaEditor : public QDialog
{
    Q_OBJECT
public:
    explicit AreaEditor(QWidget *parent = nullptr);
    ~AreaEditor() override;

    RecordSet *fqrArea1() const { return m_fqrArea1; }
    RecordSet *fqrArea2() const { return m_fqrArea2; }
    ListEntry *regions() const { return m_regions; }
    ListEntry *districts() const { return m_districts; }
    OidText &keyCounter() { return m_oid; }

    void openRegions();
    void openDistricts();

    void sbAppend1Click();
    void sbAppend2Click();
    void sbSave1Click();
    void sbSave2Click();
    void sbCancel1Click();
    void sbCancel2Click();
    // The region and the districts the list shows for it, in one transaction.
    void sbDelete1Click();
    void sbDelete2Click();
    // Districts of no region (AREA1 null or empty), within the user's scope.
    void N11Click();
    void bcmdCloseClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void buildUi();
    void closeQueries();
    void dsArea2StateChange(RecordState state);
    void regionChanged();

    OidText m_oid;
    RecordSet *m_fqrArea1;
    RecordSet *m_fqrArea2;
    ListEntry *m_regions;
    ListEntry *m_districts;
    DataGrid *m_dgArea1 = nullptr;
    DataGrid *m_dgArea2 = nullptr;
    FieldLineEdit *m_dbeArea1 = nullptr;
    FieldLineEdit *m_dbeArea2 = nullptr;
    bool m_shown = false;
    bool m_deleting = false;
    bool m_resolving = false;
    bool m_closing = false;
};

} // namespace quorvic
