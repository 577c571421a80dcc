/*
 * Builds and drives the editor for one row of table office. The constructor creates the field
 * editors, bind attaches them to a record set, and fillLists loads the combo choices. Two
 * process-wide slots hold the postal-code lookup and the region editor opener that other windows
 * register; the panel reads them when clicked and shows a message when a slot is empty. Key
 * handling lives in one eventFilter that every editor reports to, so Enter either moves focus or
 * runs the address lookup. copy_office_record turns the current office row into an OfficeRecord
 * with each text cut to its field width.
 */
#include "organisation/office_edit_panel.h"

#include "admin/category_editor.h"
#include "base/codepage.h"
#include "base/phone_text.h"
#include "data/data_module.h"
#include "data/db_helpers.h"
#include "data/item_categories.h"
#include "data/record_set.h"
#include "widgets/calendar_dialog.h"
#include "widgets/dialogs.h"
#include "widgets/field_editors.h"
#include "widgets/grid_helpers.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace quorvic {

namespace {

// A function-local static gives one lookup slot, created on first use, that both the setter and
// the getter reach; the region opener slot below works the same way.
ZipLookup &zip_lookup_slot()
{
    static ZipLookup lookup;
    return lookup;
}

RegionEditorOpener &region_opener_slot()
{
    static RegionEditorOpener opener;
    return opener;
}

QSqlDatabase module_db()
{
    return DataModule::instance() ? DataModule::instance()->db() : QSqlDatabase();
}

// A caption that opens a category editor when clicked.
class ClickLabel : public QLabel
{
public:
    // Navy text and a pointing cursor mark the label as clickable. The callback runs on any mouse
    // release over it, whatever the button.
    ClickLabel(const QString &text, QWidget *parent, std::function<void()> click)
        : QLabel(text, parent), m_click(std::move(click))
    {
        setCursor(Qt::PointingHandCursor);
        setStyleSheet(QStringLiteral("color: #000080"));
    }

protected:
    void mouseReleaseEvent(QMouseEvent *) override
    {
        if (m_click)
            m_click();
    }

private:
    std::function<void()> m_click;
};

} // namespace

// Every panel reads this one static, so replacing it changes all panels at once. Passing an empty
// function brings back the "not available" message.
void set_office_zip_lookup(ZipLookup lookup)
{
    zip_lookup_slot() = std::move(lookup);
}

// Returns a copy, so a later set_office_zip_lookup does not change a lookup that was already
// taken.
ZipLookup office_zip_lookup()
{
    return zip_lookup_slot();
}

void set_region_editor_opener(RegionEditorOpener opener)
{
    region_opener_slot() = std::move(opener);
}

RegionEditorOpener region_editor_opener()
{
    return region_opener_slot();
}

// Each width is one more than the length kept: OFFICE with 82 is cut by cp949_left to 81. MEMBERS
// and EXECUTIVES use QVariant::toInt, so a null or non-numeric value becomes 0.
void copy_office_record(const RecordSet &office, OfficeRecord &record)
{
    auto text = [&](const char *name, int width) {
        return cp949_left(office.text(QLatin1String(name)), width - 1);
    };
    record.OID = text("OID", 22);
    record.OFFICE = text("OFFICE", 82);
    record.YOOHUNG = text("YOOHUNG", 42);
    record.BRANCH = text("BRANCH", 42);
    record.DUTY = text("DUTY", 42);
    record.REGNO = text("REGNO", 35);
    record.ONER = text("ONER", 42);
    record.UPTAE = text("UPTAE", 102);
    record.UPJONG = text("UPJONG", 120);
    record.AREA0 = text("AREA0", 42);
    record.AREA1 = text("AREA1", 42);
    record.MEMBERS = office.value(QStringLiteral("MEMBERS")).toInt();
    record.EXECUTIVES = office.value(QStringLiteral("EXECUTIVES")).toInt();
    record.ZIP = text("ZIP", 15);
    record.ADDR = text("ADDR", 121);
    record.ADDRETC = text("ADDRETC", 121);
    record.TEL = text("TEL", 20);
    record.FAX = text("FAX", 20);
    record.HPAGE = text("HPAGE", 82);
    record.OFFICEGUBUN = text("OFFICEGUBUN", 32);
    record.MKDATE = text("MKDATE", 12);
    record.MKSTEP = text("MKSTEP", 42);
    record.MKGUBUN = text("MKGUBUN", 42);
    record.SOSOCK = text("SOSOCK", 42);
    record.DDNAME = text("DDNAME", 42);
    record.DDID = text("DDID", 42);
    record.EDATE = text("EDATE", 22);
    record.WDATE = text("WDATE", 22);
}

OfficeEditPanel::OfficeEditPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnEdit"));
    auto *g = new QGridLayout(this);
    g->setContentsMargins(4, 4, 4, 4);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(3);

    // A maxLength of 0 keeps Qt's default limit. Every edit reports its events to this panel's
    // eventFilter.
    auto lineEdit = [this](const char *name, int maxLength = 0) {
        auto *e = new FieldLineEdit(this);
        e->setObjectName(QLatin1String(name));
        if (maxLength > 0)
            e->setMaxLength(maxLength);
        e->installEventFilter(this);
        return e;
    };
    // Counts and the capital: an empty or unreadable box stores NULL, as the
    // integer and real columns take no text.
    auto numberEdit = [this](const char *name, bool real) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        if (real)
            e->setValidator(new QDoubleValidator(e));
        else
            e->setValidator(new QIntValidator(e));
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The link fills the box from the record, showing a null as empty text.
        auto *link = new FieldLink(e, [e](const QVariant &v) { e->setText(v.isNull() ? QString() : v.toString()); });
        // Writes back on textEdited only, not textChanged, so the link's own setText when a row
        // loads never writes the value back into the record.
        connect(e, &QLineEdit::textEdited, link, [link, real](const QString &t) {
            bool ok = false;
            const QVariant v = real ? QVariant(t.toDouble(&ok)) : QVariant(t.toInt(&ok));
            link->write(ok ? v : QVariant());
        });
        // The order of creation fixes the positions bind relies on: 0 members, 1 executives, 2
        // capital.
        m_numberLinks << link;
        e->installEventFilter(this);
        return e;
    };
    auto combo = [this](const char *name) {
        auto *c = new FieldComboBox(this);
        c->setObjectName(QLatin1String(name));
        c->installEventFilter(this);
        // An editable combo's inner line edit receives the key presses, so it is watched as well.
        if (c->lineEdit())
            c->lineEdit()->installEventFilter(this);
        return c;
    };

    m_dbeOffice = lineEdit("dbeOffice", 80);
    m_dbeMembers = numberEdit("dbeMembers", false);
    m_dbeExecutives = numberEdit("dbeExecutives", false);
    m_dbeZip = lineEdit("dbeZip", 14);
    m_dbeZip->setFocusPolicy(Qt::ClickFocus); // skipped by the Tab key
    m_dbeAddr = lineEdit("dbeAddr", 160);
    m_dbeAddretc = lineEdit("dbeAddretc", 120);
    m_dbeTel = lineEdit("dbeTel", 20);
    m_dbeFax = lineEdit("dbeFax", 20);
    m_dbeMkdate = new FieldDateEdit(this);
    m_dbeMkdate->setObjectName(QStringLiteral("dbeMkdate"));
    m_dbeMkdate->lineEdit()->installEventFilter(this);
    m_dbeMkdate->pickButton()->setObjectName(QStringLiteral("sbMkdate"));
    // The date button goes to sbMkdateClick, which writes MKDATE into the record itself.
    m_dbeMkdate->setPicker([this](QWidget *, const QString &, QString *) {
        sbMkdateClick();
        return false;
    });
    m_rxdbcPrice = numberEdit("rxdbcPrice", true);
    m_dbcArea1 = combo("dbcArea1");
    m_dbcArea2 = combo("dbcArea2");
    m_dbmmMemo1 = new FieldMemo(this);
    m_dbmmMemo1->setObjectName(QStringLiteral("dbmmMemo1"));
    m_dbmmMemo1->installEventFilter(this);
    m_dbmmMemo2 = new FieldMemo(this);
    m_dbmmMemo2->setObjectName(QStringLiteral("dbmmMemo2"));
    m_dbmmMemo2->installEventFilter(this);
    m_dbmmMemo1->setMaximumHeight(60);
    m_dbmmMemo2->setMaximumHeight(60);

    // Each entry ties a category number to its combo, its caption's object name and its caption
    // text. The number is the key of m_categoryCombos, captions and later m_lists.
    struct Category
    {
        int number;
        const char *combo;
        const char *label;
        QString caption;
    };
    const QList<Category> categories{
        {32, "dbcbOfficegubun", "Label16", QStringLiteral("조합구분▼")},
        {11, "dbcbYoohung", "Label7", QStringLiteral("조합유형▼")},
        {14, "dbcbUptae", "labUptae", QStringLiteral("업태▼")},
        {15, "dbcbUpjong", "labUpjong", QStringLiteral("업종▼")},
        {12, "dbcbMkgubun", "labMkgubun", QStringLiteral("설립구분▼")},
        {13, "dbcbMkstep", "Label5", QStringLiteral("설립단계▼")},
    };
    QHash<int, QLabel *> captions;
    for (const Category &c : categories) {
        m_categoryCombos.insert(c.number, combo(c.combo));
        // Copied into a local so the lambda captures the int by value; the loop element is gone
        // once the constructor returns.
        const int number = c.number;
        auto *label = new ClickLabel(c.caption, this, [this, number] { categoryLabelClick(number); });
        label->setObjectName(QLatin1String(c.label));
        captions.insert(c.number, label);
    }
    auto *labArea1 = new ClickLabel(QStringLiteral("지역 ▼"), this, [this] { labArea1Click(); });
    labArea1->setObjectName(QStringLiteral("labArea1"));
    // Both region captions open the same region editor.
    auto *labArea2 = new ClickLabel(QStringLiteral("지역(구)▼"), this, [this] { labArea1Click(); });
    labArea2->setObjectName(QStringLiteral("labArea2"));

    auto plain = [this](const QString &text) { return new QLabel(text, this); };
    // Six grid columns: label and field pairs in columns 0–3, category caption and combo in 4–5.
    // Extra width goes to the field columns 1, 3 and 5.
    int row = 0;
    g->addWidget(plain(QStringLiteral("조합명")), row, 0);
    g->addWidget(m_dbeOffice, row, 1, 1, 3);
    g->addWidget(captions[32], row, 4);
    g->addWidget(m_categoryCombos[32], row, 5);
    ++row;
    g->addWidget(plain(QStringLiteral("조합원수")), row, 0);
    g->addWidget(m_dbeMembers, row, 1);
    g->addWidget(plain(QStringLiteral("임원수")), row, 2);
    g->addWidget(m_dbeExecutives, row, 3);
    g->addWidget(captions[11], row, 4);
    g->addWidget(m_categoryCombos[11], row, 5);
    ++row;
    g->addWidget(plain(QStringLiteral("주소")), row, 0);
    g->addWidget(m_dbeZip, row, 1);
    g->addWidget(m_dbeAddr, row, 2, 1, 2);
    g->addWidget(captions[14], row, 4);
    g->addWidget(m_categoryCombos[14], row, 5);
    ++row;
    g->addWidget(m_dbeAddretc, row, 1, 1, 3);
    g->addWidget(captions[15], row, 4);
    g->addWidget(m_categoryCombos[15], row, 5);
    ++row;
    g->addWidget(plain(QStringLiteral("연락처")), row, 0);
    g->addWidget(m_dbeTel, row, 1);
    g->addWidget(plain(QStringLiteral("FAX")), row, 2);
    g->addWidget(m_dbeFax, row, 3);
    g->addWidget(captions[12], row, 4);
    g->addWidget(m_categoryCombos[12], row, 5);
    ++row;
    g->addWidget(plain(QStringLiteral("설립(예정)일")), row, 0);
    g->addWidget(m_dbeMkdate, row, 1);
    g->addWidget(plain(QStringLiteral("출자금")), row, 2);
    g->addWidget(m_rxdbcPrice, row, 3);
    g->addWidget(captions[13], row, 4);
    g->addWidget(m_categoryCombos[13], row, 5);
    ++row;
    g->addWidget(labArea1, row, 0);
    g->addWidget(m_dbcArea1, row, 1);
    g->addWidget(labArea2, row, 2);
    g->addWidget(m_dbcArea2, row, 3);
    ++row;
    g->addWidget(plain(QStringLiteral("조합특징")), row, 0);
    g->addWidget(m_dbmmMemo1, row, 1, 1, 2);
    g->addWidget(plain(QStringLiteral("비고")), row, 3);
    g->addWidget(m_dbmmMemo2, row, 4, 1, 2);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    g->setColumnStretch(5, 1);

    // editingFinished fires on Enter or on losing focus, so the phone text is reformatted either
    // way.
    connect(m_dbeTel, &QLineEdit::editingFinished, this, &OfficeEditPanel::dbeTelExit);
    connect(m_dbeFax, &QLineEdit::editingFinished, this, &OfficeEditPanel::dbeFaxExit);
    m_dbcArea2->installEventFilter(this);
}

// Stores the set for the handlers, which do nothing before a set is bound. The number links are
// addressed by position, so bind must match the creation order in the constructor.
void OfficeEditPanel::bind(RecordSet *office)
{
    m_office = office;
    m_dbeOffice->bind(office, QStringLiteral("OFFICE"));
    m_dbeZip->bind(office, QStringLiteral("ZIP"));
    m_dbeAddr->bind(office, QStringLiteral("ADDR"));
    m_dbeAddretc->bind(office, QStringLiteral("ADDRETC"));
    m_dbeTel->bind(office, QStringLiteral("TEL"));
    m_dbeFax->bind(office, QStringLiteral("FAX"));
    m_numberLinks.at(0)->bind(office, QStringLiteral("MEMBERS"));
    m_numberLinks.at(1)->bind(office, QStringLiteral("EXECUTIVES"));
    m_numberLinks.at(2)->bind(office, QStringLiteral("ORGMONEY"));
    m_dbeMkdate->bind(office, QStringLiteral("MKDATE"));
    m_dbcArea1->bind(office, QStringLiteral("AREA0"));
    m_dbcArea2->bind(office, QStringLiteral("AREA1"));
    m_dbmmMemo1->bind(office, QStringLiteral("MEMO1"));
    m_dbmmMemo2->bind(office, QStringLiteral("MEMO2"));
    // Maps the same category numbers used in the constructor to their office columns.
    const QList<QPair<int, const char *>> columns{{32, "OFFICEGUBUN"}, {11, "YOOHUNG"}, {14, "UPTAE"},
                                                  {15, "UPJONG"},      {12, "MKGUBUN"}, {13, "MKSTEP"}};
    for (const auto &[number, column] : columns)
        m_categoryCombos[number]->bind(office, QLatin1String(column));
}

// Reads each category once, keeps the list in m_lists for categoryList, and then fills its combo.
void OfficeEditPanel::fillLists()
{
    fillRegions();
    for (int number : {32, 11, 14, 15, 12, 13}) {
        QStringList values;
        fill_item_values(module_db(), values, number, QString());
        m_lists.insert(number, values);
        m_categoryCombos[number]->setItems(values);
    }
}

// Only the region combo is filled here. The district combo is filled each time it gains focus,
// from the region chosen at that moment.
void OfficeEditPanel::fillRegions()
{
    QStringList regions;
    fill_distinct_values(module_db(), QStringLiteral("area1"), QStringLiteral("AREA1"), regions, QString());
    m_dbcArea1->setItems(regions);
}

// findChildren searches the whole tree, so line edits and FieldComboBoxes nested inside other
// child widgets are switched too.
void OfficeEditPanel::setWritable(bool on)
{
    for (QLineEdit *e : findChildren<QLineEdit *>())
        e->setReadOnly(!on);
    for (FieldComboBox *c : findChildren<FieldComboBox *>())
        c->setReadOnly(!on);
    m_dbmmMemo1->setReadOnly(!on);
    m_dbmmMemo2->setReadOnly(!on);
    m_dbeMkdate->setReadOnly(!on);
}

// Re-reads one category, updates m_lists and the combo if there is one, then emits the signal so
// listeners can refresh their own copies.
void OfficeEditPanel::refillCategory(int category)
{
    QStringList values;
    fill_item_values(module_db(), values, category, QString());
    m_lists.insert(category, values);
    if (FieldComboBox *c = m_categoryCombos.value(category))
        c->setItems(values);
    emit categoryListChanged(category, values);
}

void OfficeEditPanel::categoryLabelClick(int category)
{
    // Category 13 is ignored while setMkstepLabelActive(false) is in force.
    if (category == 13 && !m_mkstepLabelActive)
        return;
    if (DataModule *dm = DataModule::instance()) {
        ItemCategory &slot = dm->itemCategories()[category];
        init_item_category(slot, category);
        pick_item_value(slot, 0, this);
    }
    // Refills even when no DataModule exists or nothing was edited.
    refillCategory(category);
}

void OfficeEditPanel::labArea1Click()
{
    if (RegionEditorOpener open = region_editor_opener())
        open(window());
    else
        show_message(this, QStringLiteral("지역(구) 편집은 아직 사용할 수 없습니다."));
    // The region list is reloaded after the editor closes, and also after the "not available"
    // message.
    fillRegions();
}

// Runs on every focus-in of the district combo. Region "X" gives " WHERE area1 = " plus X quoted
// by sql_literal; an empty region gives no condition and lists every district.
void OfficeEditPanel::dbcArea2Enter()
{
    const QString region = m_dbcArea1->currentText();
    QString condition;
    if (!region.isEmpty())
        condition = QStringLiteral(" WHERE area1 = %1 ").arg(sql_literal(module_db(), region));
    QStringList districts;
    fill_query_values(module_db(), QStringLiteral(" SELECT DISTINCT * FROM area2 "), condition,
                      QStringLiteral(" ORDER BY area2"), QString(), districts, QStringLiteral("area2"));
    m_dbcArea2->setItems(districts);
}

// Only while the row is being edited is TEL rewritten through format_phone. Outside edit mode the
// typed text is left unformatted.
void OfficeEditPanel::dbeTelExit()
{
    if (m_office && m_office->isEditing())
        set_field_text(m_office, QStringLiteral("TEL"), format_phone(m_dbeTel->text()));
}

void OfficeEditPanel::dbeFaxExit()
{
    if (m_office && m_office->isEditing())
        set_field_text(m_office, QStringLiteral("FAX"), format_phone(m_dbeFax->text()));
}

void OfficeEditPanel::sbMkdateClick()
{
    // Does nothing without a bound set or while the date is read-only. A cancelled picker leaves
    // MKDATE as it was; a failed write shows the error.
    if (!m_office || m_dbeMkdate->isReadOnly())
        return;
    QString picked;
    if (pick_date(this, m_office->text(QStringLiteral("MKDATE")), &picked))
        if (!set_field_text(m_office, QStringLiteral("MKDATE"), picked))
            show_message(this, m_office->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
}

void OfficeEditPanel::lookupZipAddress()
{
    if (!m_office)
        return;
    ZipLookup lookup = office_zip_lookup();
    if (!lookup) {
        show_message(this, QStringLiteral("우편번호 검색은 아직 사용할 수 없습니다."));
        m_dbeAddr->end(false);
        return;
    }
    // The typed address is the search word. A result is applied only while the address box is
    // writable.
    const std::optional<ZipChoice> choice = lookup(window(), m_dbeAddr->text());
    if (choice && !m_dbeAddr->isReadOnly()) {
        // Puts the row into edit mode first: it appends when there is no current row (currentRow <
        // 0), otherwise it edits. If that fails, nothing is written.
        if (!m_office->isEditing() && !(m_office->currentRow() < 0 ? m_office->append() : m_office->edit())) {
            show_message(this, m_office->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
        } else {
            m_office->setValue(QStringLiteral("ZIP"), choice->zip);
            // ZIP and ADDR are written together from one choice, with a space added after the
            // address.
            m_office->setValue(QStringLiteral("ADDR"), choice->address + QLatin1Char(' '));
        }
    }
    m_dbeAddr->end(false);
}

bool OfficeEditPanel::eventFilter(QObject *watched, QEvent *event)
{
    // The district refill on focus-in comes before the key-press test, because FocusIn is not a
    // key event.
    if (watched == m_dbcArea2 && event->type() == QEvent::FocusIn)
        dbcArea2Enter();
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool memo = watched == m_dbmmMemo1 || watched == m_dbmmMemo2;
    // Memos are checked before the general Enter rule, so Enter adds a new line there unless
    // setMemoEnterMovesOn(true) was called.
    if (memo) {
        if (enter && m_memoEnterMovesOn) {
            focusNextChild();
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    if (watched == m_dbeAddr && enter) {
        // An address of 13 or more code-page bytes moves on; "abc" (3 bytes) opens the lookup.
        // Enter is consumed either way.
        if (cp949_length(m_dbeAddr->text()) >= 13)
            focusNextChild();
        else
            lookupZipAddress();
        return true;
    }
    if (enter) {
        focusNextChild();
        return true;
    }
    // Esc is consumed here and never reaches the watched editor.
    if (key == Qt::Key_Escape)
        return true;
    return QWidget::eventFilter(watched, event);
}

} // namespace quorvic
