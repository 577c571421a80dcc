#pragma once

#include "data/office_record.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace quorvic {

class FieldComboBox;
class FieldDateEdit;
class FieldLineEdit;
class FieldLink;
class FieldMemo;
class RecordSet;

// What the postal-code lookup hands back for a cooperative's address.
struct ZipChoice
{
    QString zip;      // postal code
    QString address;  // address line
    QString areaCode; // dialling code
};

// Opens the postal-code lookup with the typed text as its search word;
// nullopt when nothing was taken.
using ZipLookup = std::function<std::optional<ZipChoice>(QWidget *owner, const QString &word)>;
// Opens the region editor modally with `owner` as its owner.
using RegionEditorOpener = std::function<void(QWidget *owner)>;

// The lookup and the region editor the cooperative windows use; empty until
// the windows that provide them register themselves.
void set_office_zip_lookup(ZipLookup lookup);
ZipLookup office_zip_lookup();
void set_region_editor_opener(RegionEditorOpener opener);
RegionEditorOpener region_editor_opener();

// Copies the current row of a set on table office into the record: each text
// the column's value (empty for a null) cut to its field's width, MEMBERS and
// EXECUTIVES as integers.
void copy_office_record(const RecordSet &office, OfficeRecord &record);

// The edit panel of one cooperative row (table office), shared by the
// cooperative list and the cooperative picker: name, counts, address with the
// postal-code lookup on Enter (texts under 13 code-page bytes), telephone and
// fax laid out when left, the planned founding date with its picker, the six
// category combos whose labels open the category editor, region and district,
// the two memos and the capital. Enter in an edit or combo moves to the next
// control; Esc is swallowed.
class OfficeEditPanel : public QWidget
{
    Q_OBJECT
public:
    explicit OfficeEditPanel(QWidget *parent = nullptr);

    void bind(RecordSet *office);
    RecordSet *records() const { return m_office; }

    // Fills the region combo and the six category combos (empty first item).
    void fillLists();
    // The list of one category combo (11, 12, 13, 14, 15, 32), for a search combo.
    QStringList categoryList(int category) const { return m_lists.value(category); }
    // Enter in a memo moves on instead of starting a new line.
    void setMemoEnterMovesOn(bool on) { m_memoEnterMovesOn = on; }
    // Whether the "설립단계▼" label opens its category editor.
    void setMkstepLabelActive(bool on) { m_mkstepLabelActive = on; }
    void setWritable(bool on);

    // Handlers.
    void lookupZipAddress();
    void dbeTelExit();
    void dbeFaxExit();
    void sbMkdateClick();
    void categoryLabelClick(int category);
    void labArea1Click();
    void dbcArea2Enter();

signals:
    // A category's values were edited and the combo refilled.
    void categoryListChanged(int category, const QStringList &values);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *field(const char *name);
    void refillCategory(int category);
    void fillRegions();

    RecordSet *m_office = nullptr;
    FieldLineEdit *m_dbeOffice;
    FieldLineEdit *m_dbeZip;
    FieldLineEdit *m_dbeAddr;
    FieldLineEdit *m_dbeAddretc;
    FieldLineEdit *m_dbeTel;
    FieldLineEdit *m_dbeFax;
    QLineEdit *m_dbeMembers;
    QLineEdit *m_dbeExecutives;
    QLineEdit *m_rxdbcPrice;
    QList<FieldLink *> m_numberLinks;
    FieldDateEdit *m_dbeMkdate;
    FieldComboBox *m_dbcArea1;
    FieldComboBox *m_dbcArea2;
    FieldMemo *m_dbmmMemo1;
    FieldMemo *m_dbmmMemo2;
    QHash<int, FieldComboBox *> m_categoryCombos;
    QHash<int, QStringList> m_lists;
    bool m_memoEnterMovesOn = false;
    bool m_mkstepLabelActive = true;
};

} // namespace quorvic
