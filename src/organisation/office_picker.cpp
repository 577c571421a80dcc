/*
 * A dialog that lists rows of table office, filtered by a name and five category combos, and edits
 * the current row in an OfficeEditPanel bound to the same RecordSet. It can also hand the chosen
 * row to a caller's OfficeRecord. The grid, the panel and the buttons all work on the one record
 * set m_fqrOffice, and its state changes decide which buttons are enabled. On the first show, the
 * panel's category lists fill the combos and a search with empty inputs loads the list. beforePost
 * reformats phone numbers and stamps the edit date on each store. The close button, Escape and the
 * window's close all settle a pending edit before the dialog goes.
 */
#include "organisation/office_picker.h"

#include "base/clock.h"
#include "base/phone_text.h"
#include "data/data_module.h"
#include "data/db_helpers.h"
#include "data/like_pattern.h"
#include "data/login.h"
#include "data/record_set.h"
#include "organisation/office_edit_panel.h"
#include "platform/program_folder.h"
#include "widgets/data_grid.h"
#include "widgets/dialogs.h"
#include "widgets/grid_helpers.h"
#include "widgets/grid_model.h"
#include "widgets/edit_end.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace quorvic {

namespace {

// The application's connection, or a default-constructed QSqlDatabase when no DataModule exists
// yet.
QSqlDatabase module_db()
{
    return DataModule::instance() ? DataModule::instance()->db() : QSqlDatabase();
}

// Column widths as the columns give them.
void apply_widths(DataGrid *grid)
{
    // A column with a width of 0 or less keeps whatever width the grid already gave it.
    const QList<GridColumn> cols = grid->gridModel()->columns();
    for (int i = 0; i < cols.size(); ++i)
        if (cols.at(i).width > 0)
            grid->setColumnWidth(i, cols.at(i).width);
}

QString today_text()
{
    // Dates are stored as yyyy-MM-dd text, the form written both by the new-record handler and by
    // beforePost.
    return Clock::today().toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

OfficePicker::OfficePicker(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmGetOffice"));
    setWindowTitle(QStringLiteral("조합 찾기"));
    resize(980, 700);
    // This is the only record set holding office rows. The grid and the edit panel are both bound
    // to it below, so a row made current or changed in one shows in the other.
    m_fqrOffice = new RecordSet(module_db(), this);
    m_fqrOffice->setTable(QStringLiteral("office"));
    m_fqrOffice->setCutToColumnWidth(true);
    // The key maker and the new-record handler each take their value from m_oid.next(). The
    // handler also fills the creator and sets both the creation and edit dates to today.
    m_fqrOffice->setKeyMaker([this] { return QVariant(m_oid.next()); });
    m_fqrOffice->setNewRecordHandler([this](RecordSet &r) {
        r.setValue(QStringLiteral("OID"), m_oid.next());
        r.setValue(QStringLiteral("USERID"), session_user().USERID);
        r.setValue(QStringLiteral("WDATE"), today_text());
        r.setValue(QStringLiteral("EDATE"), today_text());
    });
    // beforePost always returns true, so it rewrites fields on each store but never stops one.
    m_fqrOffice->setBeforePost([this](RecordSet &r, QString *error) { return beforePost(r, error); });
    // The cooperatives are shared by every user: no data scope; the write
    // right still decides, and the picker deletes none.
    set_update_options(m_fqrOffice, session_user(), DataScope::None);
    m_fqrOffice->setDeleteAllowed(false);

    auto *v = new QVBoxLayout(this);
    auto *search = new QWidget(this);
    search->setObjectName(QStringLiteral("pnSeek"));
    auto *sg = new QGridLayout(search);
    sg->setContentsMargins(2, 2, 2, 2);
    m_edOffice = new QLineEdit(search);
    m_edOffice->setObjectName(QStringLiteral("edOffice"));
    m_edOffice->setMaxLength(40);
    // Search combos are editable, so the user may type a value that is not among the items; typed
    // text is capped at 20 characters.
    auto searchCombo = [search](const char *name) {
        auto *c = new QComboBox(search);
        c->setObjectName(QLatin1String(name));
        c->setEditable(true);
        c->lineEdit()->setMaxLength(20);
        return c;
    };
    m_cbOfficegubun = searchCombo("cbOfficegubun");
    m_cbYoohung = searchCombo("cbYoohung");
    m_cbMkgubun = searchCombo("cbMkgubun");
    m_cbMkstep = searchCombo("cbMkstep");
    m_cbUptae = searchCombo("cbUptae");
    m_cbUpjong = searchCombo("cbUpjong");
    auto *seek = new QPushButton(QStringLiteral("검색"), search);
    seek->setObjectName(QStringLiteral("bcmdSeek"));
    const QList<QPair<QString, QWidget *>> inputs{
        {QStringLiteral("조합명"), m_edOffice},      {QStringLiteral("조합구분"), m_cbOfficegubun},
        {QStringLiteral("조합유형"), m_cbYoohung},   {QStringLiteral("설립구분"), m_cbMkgubun},
        {QStringLiteral("설립단계"), m_cbMkstep},    {QStringLiteral("조합업태"), m_cbUptae},
        {QStringLiteral("조합업종"), m_cbUpjong}};
    // The inputs form rows of four label/input pairs: input i goes to row i / 4, with its label in
    // column (i % 4) * 2 and the input one column to the right. For example, i = 5 lands in row 1,
    // columns 2 and 3. The seven inputs leave row 1, column 7 free for the search button.
    for (int i = 0; i < inputs.size(); ++i) {
        sg->addWidget(new QLabel(inputs[i].first, search), i / 4, (i % 4) * 2);
        sg->addWidget(inputs[i].second, i / 4, (i % 4) * 2 + 1);
    }
    sg->addWidget(seek, 1, 7);
    // Only the input columns 1, 3, 5 and 7 stretch; the label columns keep their natural width.
    for (int c = 1; c < 8; c += 2)
        sg->setColumnStretch(c, 1);
    v->addWidget(search);

    auto *split = new QSplitter(Qt::Vertical, this);
    m_rdgOffice = new DataGrid(split);
    m_rdgOffice->setObjectName(QStringLiteral("rdgOffice"));
    m_rdgOffice->setRecordSet(m_fqrOffice);
    m_rdgOffice->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rdgOffice->gridModel()->setColumns({{QStringLiteral("OFFICE"), QStringLiteral("조합명"), 150},
                                          {QStringLiteral("TEL"), QStringLiteral("연락처"), 95},
                                          {QStringLiteral("FAX"), QStringLiteral("FAX"), 95},
                                          {QStringLiteral("YOOHUNG"), QStringLiteral("조합유형"), 70},
                                          {QStringLiteral("UPJONG"), QStringLiteral("업종"), 70},
                                          {QStringLiteral("UPTAE"), QStringLiteral("업태"), 70},
                                          {QStringLiteral("MEMBERS"), QStringLiteral("조합원수"), 60},
                                          {QStringLiteral("EXECUTIVES"), QStringLiteral("임원수"), 50},
                                          {QStringLiteral("MKDATE"), QStringLiteral("설립(예정)일"), 80},
                                          {QStringLiteral("MKSTEP"), QStringLiteral("설립단계"), 60},
                                          {QStringLiteral("MKGUBUN"), QStringLiteral("설립구분"), 60},
                                          {QStringLiteral("ADDR"), QStringLiteral("주소"), 160},
                                          {QStringLiteral("ADDRETC"), QStringLiteral("주소기타"), 100},
                                          {QStringLiteral("MEMO1"), QStringLiteral("조합특징"), 100},
                                          {QStringLiteral("MEMO2"), QStringLiteral("비고"), 100}});
    m_rdgOffice->horizontalHeader();
    draw_grid_row(m_rdgOffice, Qt::white, color_from_bgr(0x408A4F));
    m_panel = new OfficeEditPanel(split);
    m_panel->bind(m_fqrOffice);
    m_panel->setMemoEnterMovesOn(true);
    m_panel->setMkstepLabelActive(false);
    // The panel accepts edits only for a user whose WRITEOK is exactly 1, the same test that
    // enables the append button.
    m_panel->setWritable(session_user().WRITEOK == 1);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    v->addWidget(split, 1);

    auto *bar = new QHBoxLayout;
    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    m_sbAppend = button("sbAppend", QStringLiteral("추가"));
    m_sbSave = button("sbSave", QStringLiteral("저장"));
    m_bcmdClose = button("bcmdClose", QStringLiteral("닫기"));
    m_bcmdSelect = button("bcmdSelect", QStringLiteral("선택"));
    m_bcmdSelect->setToolTip(QStringLiteral("현재 자료 선택"));
    // Hidden until setSelectVisible(true). Because bcmdSelectClick also checks m_selectVisible, a
    // double-click picks nothing while the button is hidden.
    m_bcmdSelect->setVisible(false);
    bar->addWidget(m_sbAppend);
    bar->addWidget(m_sbSave);
    bar->addStretch();
    bar->addWidget(m_bcmdSelect);
    bar->addWidget(m_bcmdClose);
    v->addLayout(bar);

    connect(seek, &QPushButton::clicked, this, &OfficePicker::bcmdSeekClick);
    connect(m_sbAppend, &QPushButton::clicked, this, &OfficePicker::sbAppendClick);
    connect(m_sbSave, &QPushButton::clicked, this, &OfficePicker::sbSaveClick);
    connect(m_bcmdClose, &QPushButton::clicked, this, &OfficePicker::bcmdCloseClick);
    connect(m_bcmdSelect, &QPushButton::clicked, this, &OfficePicker::bcmdSelectClick);
    // A double-click on a row goes the same way as the select button.
    connect(m_rdgOffice, &QAbstractItemView::doubleClicked, this, &OfficePicker::bcmdSelectClick);
    connect(m_fqrOffice, &RecordSet::stateChanged, this, &OfficePicker::dsOfficeStateChange);
    // When the panel's list for a category number changes, the search combo for that number is
    // refilled; a number with no combo is ignored.
    connect(m_panel, &OfficeEditPanel::categoryListChanged, this, [this](int category, const QStringList &values) {
        QComboBox *target = category == 32   ? m_cbOfficegubun
                            : category == 11 ? m_cbYoohung
                            : category == 14 ? m_cbUptae
                            : category == 15 ? m_cbUpjong
                            : category == 12 ? m_cbMkgubun
                            : category == 13 ? m_cbMkstep
                                             : nullptr;
        if (target) {
            // The user's current text is kept across the refill, even when it is no longer among
            // the items.
            const QString text = target->currentText();
            target->clear();
            target->addItems(values);
            target->setCurrentText(text);
        }
    });
    m_sbAppend->setEnabled(session_user().WRITEOK == 1);
    // Starts with empty search inputs and with the buttons set as for a record set that is not in
    // edit.
    clearSearch();
    dsOfficeStateChange();
}

OfficePicker::~OfficePicker() = default;

void OfficePicker::setSelectVisible(bool on)
{
    m_selectVisible = on;
    m_bcmdSelect->setVisible(on);
}

void OfficePicker::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Setup runs only on the first show; later shows, after a hide, keep the list and the inputs
    // as they were.
    if (m_shown)
        return;
    m_shown = true;
    m_panel->fillLists();
    // Uses the same category numbers as the categoryListChanged handler, so the first fill and any
    // later refill of a combo come from the same panel list.
    const QList<QPair<int, QComboBox *>> combos{{32, m_cbOfficegubun}, {11, m_cbYoohung}, {14, m_cbUptae},
                                                {15, m_cbUpjong},      {12, m_cbMkgubun}, {13, m_cbMkstep}};
    for (const auto &[category, combo] : combos) {
        combo->clear();
        combo->addItems(m_panel->categoryList(category));
    }
    // Grid setup, column widths and the phone columns are applied before the first search. That
    // search runs with cleared inputs, so it adds no condition and lists every office.
    setup_grid(m_rdgOffice);
    apply_widths(m_rdgOffice);
    fit_phone_columns(m_rdgOffice, {QStringLiteral("TEL"), QStringLiteral("FAX")});
    clearSearch();
    bcmdSeekClick();
}

void OfficePicker::clearSearch()
{
    // The cooperative-kind combo keeps its text here; bcmdSeekClick does not read it either.
    m_edOffice->clear();
    for (QComboBox *c : {m_cbYoohung, m_cbMkstep, m_cbMkgubun, m_cbUptae, m_cbUpjong})
        c->setCurrentText(QString());
}

void OfficePicker::bcmdSeekClick()
{
    // The cooperative kind does not narrow the picker's search.
    QStringList clauses;
    QVariantList binds;
    // The name is trimmed, so a name of only spaces adds no clause.
    const QString name = m_edOffice->text().trimmed();
    if (!name.isEmpty()) {
        // The text of like_escape_clause() follows the placeholder directly, and the value bound
        // to it is like_contains_pattern(name).
        clauses << QStringLiteral(" office LIKE ?%1 ").arg(like_escape_clause());
        binds << like_contains_pattern(name);
    }
    const QList<QPair<const char *, QComboBox *>> combos{{"yoohung", m_cbYoohung},
                                                         {"mkgubun", m_cbMkgubun},
                                                         {"mkstep", m_cbMkstep},
                                                         {"uptae", m_cbUptae},
                                                         {"upjong", m_cbUpjong}};
    // Each combo whose trimmed text is not empty adds one equality clause, in the order listed
    // above.
    for (const auto &[column, combo] : combos) {
        const QString text = combo->currentText().trimmed();
        if (text.isEmpty())
            continue;
        clauses << QStringLiteral(" %1 = ?").arg(QLatin1String(column));
        binds << text;
    }
    // For example, name "ab" with only upjong "x" gives WHERE office LIKE ? ... AND upjong = ?,
    // with two binds and the LIKE pattern first; with no clauses at all there is no WHERE.
    QString sql = QStringLiteral("SELECT * FROM office ");
    if (!clauses.isEmpty())
        sql += QStringLiteral("\r\nWHERE \r\n") + clauses.join(QStringLiteral(" AND "));
    // OID after office fixes the order of offices that share a name from one load to the next.
    sql += QStringLiteral("\r\nORDER BY office, OID");
    m_fqrOffice->close();
    // A failed open is reported with the set's last error, and the dialog stays as it is.
    if (!m_fqrOffice->open(sql, binds))
        show_message(this, m_fqrOffice->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
}

void OfficePicker::bcmdSelectClick()
{
    // Returns silently unless the select button is shown, the list is open and not empty, and a
    // row is current. The double-click path relies on this check.
    if (!m_selectVisible || !m_fqrOffice->isOpen() || m_fqrOffice->isEmpty() || m_fqrOffice->currentRow() < 0)
        return;
    // The office chosen is the one stored: an edit is stored first, one the
    // user gave up is settled as that cancel.
    if (!m_fqrOffice->finishEdit()) {
        show_message(this, m_fqrOffice->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    // Without a target nothing is copied, but the result flag is still set to 1 and the dialog
    // closes.
    if (m_target)
        copy_office_record(*m_fqrOffice, *m_target);
    m_result = 1;
    // close() runs closeEvent, which settles any edit once more and closes the record set.
    close();
}

void OfficePicker::bcmdCloseClick()
{
    // While a row is in edit, this button acts as cancel: end_edit settles the edit and the dialog
    // stays open.
    if (m_fqrOffice->isEditing()) {
        end_edit(this, m_fqrOffice);
        return;
    }
    close();
}

void OfficePicker::sbAppendClick()
{
    // An insert needs an open set, so the list is first loaded with the current inputs.
    if (!m_fqrOffice->isOpen())
        bcmdSeekClick();
    // Focus moves to the panel's name field before the new row starts.
    m_panel->findChild<QWidget *>(QStringLiteral("dbeOffice"))->setFocus();
    if (!m_fqrOffice->insert())
        show_message(this, m_fqrOffice->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
}

void OfficePicker::sbSaveClick()
{
    auto *name = m_panel->findChild<QLineEdit *>(QStringLiteral("dbeOffice"));
    // An empty name is refused with a message and nothing is stored; the text is checked without
    // trimming.
    if (name->text().isEmpty()) {
        show_message(this, QStringLiteral("회사명은 필수 입력사항입니다."));
        return;
    }
    // Only an edit in progress is posted; when there is none, the click does nothing further.
    if (m_fqrOffice->isEditing() && !m_fqrOffice->post())
        show_message(this, m_fqrOffice->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
}

bool OfficePicker::beforePost(RecordSet &office, QString *)
{
    // Every store runs TEL and FAX through format_phone and sets EDATE to today, so a stored row
    // carries the date of its last store.
    office.setValue(QStringLiteral("TEL"), format_phone(office.text(QStringLiteral("TEL"))));
    office.setValue(QStringLiteral("FAX"), format_phone(office.text(QStringLiteral("FAX"))));
    office.setValue(QStringLiteral("EDATE"), today_text());
    return true;
}

void OfficePicker::dsOfficeStateChange()
{
    // While editing, append and select are disabled, save is enabled, and the close button shows
    // the cancel text with the undo icon; otherwise each of these is reversed.
    const bool editing = m_fqrOffice->isEditing();
    // Append additionally needs WRITEOK == 1.
    const bool writable = session_user().WRITEOK == 1;
    m_sbAppend->setEnabled(!editing && writable);
    m_bcmdSelect->setEnabled(!editing);
    m_sbSave->setEnabled(editing);
    m_bcmdClose->setText(editing ? QStringLiteral("취소") : QStringLiteral("닫기"));
    m_bcmdClose->setIcon(QIcon(system_path(editing ? QStringLiteral("sb_undo_16x16.bmp")
                                                   : QStringLiteral("sb_exit_16x16.bmp"))));
}

void OfficePicker::keyPressEvent(QKeyEvent *event)
{
    // Esc is the close button's: it cancels an edit first.
    if (event->key() == Qt::Key_Escape) {
        bcmdCloseClick();
        return;
    }
    // Return and Enter are swallowed here, so QDialog never treats them as a press of a default
    // button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(event);
}

void OfficePicker::closeEvent(QCloseEvent *event)
{
    // An office whose save can't be settled now keeps the picker open.
    if (!end_edit(this, m_fqrOffice)) {
        event->ignore();
        return;
    }
    // The record set is closed only after the edit is settled, so a failed settle leaves both the
    // edit and the list in place.
    m_fqrOffice->close();
    QDialog::closeEvent(event);
}

} // namespace quorvic
