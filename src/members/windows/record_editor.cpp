/*
 * Builds and runs the member editor dialog. It shows one member row of a shared record set in
 * bound fields, and that member's education, case, call and attachment rows in four detail sets
 * keyed by the member's OID. The member set comes from the member list or a caller through
 * setMemberSet, and its state and row changes drive the command buttons, the caption and the
 * reload of the detail tab and picture page. Duplicate checks on name, phones and e-mail run on
 * focus-out while a row is being added; checks the database could not answer run again before a
 * save, a move or a page change. Page and detail-tab switches first finish the edit of what is
 * left, and a close ends every pending edit before the window may go. Two free functions open the
 * editor on one member by key and register the editor and the member search with the rest of the
 * program.
 */
#include "members/windows/record_editor.h"

#include "admin/category_editor.h"
#include "base/clock.h"
#include "base/phone_text.h"
#include "base/private_file.h"
#include "data/data_module.h"
#include "data/db_helpers.h"
#include "data/item_categories.h"
#include "data/login.h"
#include "data/office_record.h"
#include "data/record_set.h"
#include "members/attachments.h"
#include "members/member_rows.h"
#include "members/windows/attachment_dialogs.h"
#include "members/windows/duplicate_dialog.h"
#include "members/windows/folder_dialogs.h"
#include "members/windows/member_call_tab.h"
#include "members/windows/member_list.h"
#include "members/windows/member_search_dialog.h"
#include "members/windows/small_dialogs.h"
#include "organisation/course_counts.h"
#include "organisation/education_picker.h"
#include "organisation/office_picker.h"
#include "platform/process_launch.h"
#include "platform/program_folder.h"
#include "shell/view_registry.h"
#include "shell/main_window.h"
#include "telephony/call_log_rows.h"
#include "telephony/netphone/phone_recording.h"
#include "telephony/telephony_state.h"
#include "telephony/windows/dial_window.h"
#include "widgets/calendar_dialog.h"
#include "widgets/data_grid.h"
#include "widgets/dialogs.h"
#include "widgets/edit_end.h"
#include "widgets/field_editors.h"
#include "widgets/grid_helpers.h"
#include "widgets/grid_model.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSqlQuery>
#include <QSplitter>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace quorvic {

namespace {

// Indexes of the detail tabs in m_pcMode, in the order buildDataPage adds them. activeDetailSet,
// openActiveTab and detailTabChanging map these to the call, education and case record sets.
constexpr int kTabCalls = 0;
constexpr int kTabEducation = 1;
constexpr int kTabPrecedent = 2;

const char *const kDefaultAgreement =
    "개인정보 수집 및 이용 안내\n\n"
    "1. 수집 항목: 성명, 연락처(휴대폰, 전화), 전자우편, 소속, 직책, 소재지\n"
    "2. 수집 목적: 협동조합 설립 및 운영 상담, 교육 안내, 소식지 발송\n"
    "3. 보유 기간: 상담 및 교육 종료 후 3년\n\n"
    "동의를 거부할 수 있으며, 거부하는 경우 상담 및 소식지 발송이 제한될 수 있습니다.";

// The shared data module. It may be null, so the helpers and methods below test it before use.
DataModule *dm()
{
    return DataModule::instance();
}

QSqlDatabase module_db()
{
    // With no module this yields a default-constructed QSqlDatabase, which is not valid, so
    // queries on it fail rather than reach a null module.
    return dm() ? dm()->db() : QSqlDatabase();
}

// Column widths as the columns give them.
void apply_widths(DataGrid *grid)
{
    // Only a column with a positive width sets one; a width of 0 leaves the grid's own width for
    // that column.
    const QList<GridColumn> cols = grid->gridModel()->columns();
    for (int i = 0; i < cols.size(); ++i)
        if (cols.at(i).width > 0)
            grid->setColumnWidth(i, cols.at(i).width);
}

QString today_text()
{
    // Dates go into detail rows as ten-character year-month-day text, which also fits the
    // 10-character limit of the case date field.
    return Clock::today().toString(QStringLiteral("yyyy-MM-dd"));
}

// A label that runs a command when clicked (category captions, dates).
class ClickLabel : public QLabel
{
public:
    // Stores the callback and shows a hand cursor so the caption reads as clickable. The callback
    // runs on a mouse release over the label, with any button.
    ClickLabel(const QString &text, QWidget *parent, std::function<void()> click)
        : QLabel(text, parent), m_click(std::move(click))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *) override
    {
        // A null callback is skipped, so a label built without one does nothing when clicked.
        if (m_click)
            m_click();
    }

private:
    std::function<void()> m_click;
};

// Builds a grid column bound to a field name, with a title and a width. readOnly keeps that column
// from being edited even when the grid itself is editable.
GridColumn col(const char *field, const QString &title, int width, bool readOnly = false)
{
    GridColumn c(QLatin1String(field), title, width);
    c.readOnly = readOnly;
    return c;
}

// Buttons made here are neither default nor auto-default, so Enter in a field never presses one.
// keyPressEvent and eventFilter handle Enter themselves.
QPushButton *command_button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

// Finds the main window among the top-level widgets by its object name. It returns null when no
// such window is open, and the callers here test for that.
QWidget *main_window()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmAddrmain"))
            return w;
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------- construction

RecordEditor::RecordEditor(QWidget *parent) : QDialog(parent)
{
    // The object name and the entry in the module's form table let other windows find this editor.
    // open_member_editor refuses to open a second editor while that entry is set.
    setObjectName(QStringLiteral("frmEditdata"));
    setWindowTitle(QStringLiteral("자료 편집"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    resize(1020, 739);
    if (dm())
        dm()->forms().frmEditdata = this;

    const QSqlDatabase db = module_db();
    const SessionUser &user = session_user();
    // Each detail set is made the same way: bound to its table, cutting text to the column width,
    // taking new keys from the given OID source, and limited by the user's write and delete rights
    // without a data scope.
    auto detailSet = [&](const char *table, OidText *oid) {
        auto *rs = new RecordSet(db, this);
        rs->setTable(QLatin1String(table));
        rs->setCutToColumnWidth(true);
        // Keys are drawn from the OID source when a row needs one. The education, case and call
        // sets share m_detailOid, while pictures use their own m_picOid.
        rs->setKeyMaker([oid] { return QVariant(oid->next()); });
        // The member row carries the data scope; its detail rows follow the
        // user's write and delete rights.
        set_update_options(rs, user, DataScope::None);
        return rs;
    };
    m_fqrEducation = detailSet("edumembers", &m_detailOid);
    m_fqrEducation->setNewRecordHandler([this](RecordSet &r) { newEducationRow(r); });
    // An enrolment stored (new, or its state changed) counts again.
    m_fqrEducation->setAfterPost(
        [this](RecordSet &r) { recountCourse(r.text(QStringLiteral("EDUCATIONOID"))); });
    m_fqrPrecedent = detailSet("precedent", &m_detailOid);
    m_fqrPrecedent->setNewRecordHandler([this](RecordSet &r) { newPrecedentRow(r); });
    m_fqrCti = detailSet("cti", &m_detailOid);
    // Call rows are identified by their ID column.
    m_fqrCti->setKeyColumn(QStringLiteral("ID"));
    // Passes the call tab the member set and the shared OID source. It also passes whether the set
    // held rows besides the one just added, that is, a row count above 1.
    m_fqrCti->setNewRecordHandler([this](RecordSet &r) {
        // The row just added counts among the set's rows.
        m_callTab->newRow(r, m_members, m_detailOid, r.rowCount() > 1);
    });
    m_fqrPic = detailSet("pic", &m_picOid);
    m_fqrPic->setNewRecordHandler([this](RecordSet &r) { newPictureRow(r); });
    // A member reached outside the user's scope (a phone lookup, a pop-up)
    // can be read, but its detail rows are not written.
    for (RecordSet *rs : {m_fqrEducation, m_fqrPrecedent, m_fqrCti, m_fqrPic})
        guard_member_details(*rs);
    // Owned raw pointer, deleted in the destructor. It holds the full-size image that zoomClick
    // scales for display.
    m_picture = new QPixmap;

    buildUi();
    // The buttons start in browse mode; setMemberSet later matches them to the set's real state.
    setEditButtons(false);
    // The call tab's context menu is offered on the call, education and case grids alike.
    for (DataGrid *grid : {m_callTab->grid(), m_rdgEducation, m_rdgPrecedent})
        m_callTab->attachMenu(grid);

    // Any state change of these three sets, and a row change on the call set, re-evaluates the
    // detail command buttons and the play button.
    for (RecordSet *rs : {m_fqrEducation, m_fqrPrecedent, m_fqrCti})
        connect(rs, &RecordSet::stateChanged, this, [this] { updateSubButtons(); });
    connect(m_fqrCti, &RecordSet::currentRowChanged, this, [this] { updateSubButtons(); });
    // The picture save button is enabled only while the picture row is being edited.
    connect(m_fqrPic, &RecordSet::stateChanged, this,
            [this] { m_bcmdPicsave->setEnabled(m_fqrPic->isEditing()); });
    // A new current picture resets the zoom to fit (button 3, factor 0) before showPicture
    // redraws, so each document opens fitted whatever zoom the previous one used.
    connect(m_fqrPic, &RecordSet::currentRowChanged, this, [this] {
        if (m_fqrPic->isOpen() && !m_fqrPic->isEmpty()) {
            if (QAbstractButton *fit = m_zoomGroup->button(3))
                fit->setChecked(true);
            m_zoom = 0;
        }
        showPicture();
    });

    // When the member list is open, the editor binds to the list's own record set and edits the
    // same row the list stands on. open_member_editor and the registered opener rebind it to their
    // own set afterwards.
    if (dm())
        if (auto *list = qobject_cast<MemberList *>(dm()->forms().frmListdata.data()))
            setMemberSet(list->records());
}

RecordEditor::~RecordEditor()
{
    // m_picture is the only object here deleted by hand; the record sets and widgets are given Qt
    // parents.
    delete m_picture;
}

// Mode 0 aligns to the main window's left edge plus 4 pixels, and mode 1 aligns to its right edge
// less 8 pixels. Any other mode centres the editor. Example: mainLeft 100, mainWidth 1200 and
// editorWidth 1020 give 104, 272 (100+1200-1020-8) and 190 (100+600-510).
int RecordEditor::placedLeft(int mode, int mainLeft, int mainWidth, int editorWidth)
{
    if (mode == 0)
        return mainLeft + 4;
    if (mode == 1)
        return mainLeft + mainWidth - editorWidth - 8;
    return mainLeft + mainWidth / 2 - editorWidth / 2;
}

void RecordEditor::placeWindow()
{
    // Without a main window or a module the editor keeps its own size and place.
    QWidget *main = main_window();
    if (!main || !dm())
        return;
    const QRect g = main->frameGeometry();
    // The height follows the main window less 16 pixels, and less the state panel's height when
    // there is one. It is applied only when it comes to more than 300 pixels.
    int height = main->height() - 16;
    if (auto *host = qobject_cast<MainWindow *>(main); host && host->statePanel())
        height -= host->statePanel()->height();
    if (height > 300)
        resize(width(), height);
    // The horizontal place comes from the form_edit_position setting through placedLeft, using the
    // frame width so the border counts. The top sits 8 pixels below the main window's frame top.
    move(placedLeft(dm()->settings().form_edit_position, g.left(), g.width(), frameGeometry().width()), g.top() + 8);
}

void RecordEditor::buildUi()
{
    // Stacks the three pages above the main command bar.
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    m_pcEdit = new QTabWidget(this);
    m_pcEdit->setObjectName(QStringLiteral("pcEdit"));
    m_tsData = buildDataPage();
    m_tsPic = buildPicturePage();
    m_tsOk = buildConsentPage();
    m_pcEdit->addTab(m_tsData, QStringLiteral("고객정보 "));
    m_pcEdit->addTab(m_tsPic, QStringLiteral("사진/문서"));
    m_pcEdit->addTab(m_tsOk, QStringLiteral("개인정보 활용"));
    v->addWidget(m_pcEdit, 1);
    v->addWidget(buildCommandBar());

    // Both tab widgets keep their last index in a dynamic property, because currentChanged reports
    // only the new index. Each handler passes the old index to the "changing" step, stores the new
    // one, then runs the "changed" step. That way an edit is finished on the page being left
    // before the new page loads.
    m_pcEdit->setProperty("previous", 0);
    connect(m_pcEdit, &QTabWidget::currentChanged, this, [this](int index) {
        pageChanging(m_pcEdit->property("previous").toInt());
        m_pcEdit->setProperty("previous", index);
        pageChanged(index);
    });
    // Starts at 0 to match the first detail tab, which is current once the tabs are added.
    m_pcMode->setProperty("previous", 0);
    connect(m_pcMode, &QTabWidget::currentChanged, this, [this](int index) {
        detailTabChanging(m_pcMode->property("previous").toInt());
        m_pcMode->setProperty("previous", index);
        // The newly shown detail tab is reopened for the current member before its buttons are
        // updated.
        openActiveTab();
        updateSubButtons();
    });
}

// Lays out the member fields, the cooperative panel, the three detail tabs and the detail command
// bar. The controls stored in members are the ones other methods bind, fill or check.
QWidget *RecordEditor::buildDataPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsData"));
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(4, 4, 4, 4);

    auto *top = new QHBoxLayout;
    auto *fields = new QGroupBox(page);
    fields->setObjectName(QStringLiteral("pnMember"));
    auto *g = new QGridLayout(fields);
    g->setVerticalSpacing(4);
    // Every field gets the dialog as event filter, which moves focus on Enter, cancels on Escape
    // and runs duplicate checks on focus-out. A maxLength of 0 leaves the edit's own limit.
    auto edit = [this, fields](const char *name, int maxLength = 0) {
        auto *e = new FieldLineEdit(fields);
        e->setObjectName(QLatin1String(name));
        if (maxLength > 0)
            e->setMaxLength(maxLength);
        e->installEventFilter(this);
        return e;
    };
    // An editable combo's inner line edit receives the keys, so it needs the filter too.
    auto combo = [this, fields](const char *name) {
        auto *c = new FieldComboBox(fields);
        c->setObjectName(QLatin1String(name));
        c->installEventFilter(this);
        if (c->lineEdit())
            c->lineEdit()->installEventFilter(this);
        return c;
    };
    // Category captions look like links and open the category editor for their number through
    // categoryLabelClick.
    auto categoryLabel = [this](QWidget *parent, const char *name, const QString &text, int category) {
        auto *l = new ClickLabel(text, parent, [this, category] { categoryLabelClick(category); });
        l->setObjectName(QLatin1String(name));
        l->setStyleSheet(QStringLiteral("color: #000080; text-decoration: underline"));
        return l;
    };
    m_dbeName = edit("dbeName", 60);
    m_dbePhone = edit("dbePhone", 14);
    m_dbeTel1 = edit("dbeTel1", 21);
    m_dbeEmail = edit("dbeEmail", 80);
    m_dbeOffice = edit("dbeOffice", 84);
    m_dbeDuty = edit("dbeDuty", 40);
    m_dbcbAge = combo("dbcbAge");
    m_dbcbGu = combo("dbcbGu");
    m_dbcbSduser = combo("dbcbSduser");
    m_dbcbSdpath = combo("dbcbSdpath");
    // Maps category numbers to the combos whose item lists come from those categories. fillCombos
    // fills each one, and categoryLabelClick refills one after its category is edited.
    m_categoryCombos.insert(24, m_dbcbGu);
    m_categoryCombos.insert(4, m_dbcbSduser);
    m_categoryCombos.insert(7, m_dbcbSdpath);
    // The age choices are an empty entry followed by 10, 20 up to 90: ten items in all, the empty
    // one standing for no age.
    QStringList ages{QString()};
    for (int a = 10; a <= 90; a += 10)
        ages << QString::number(a);
    m_dbcbAge->setItems(ages);
    m_dbrSex = new FieldRadioGroup(fields);
    m_dbrSex->setObjectName(QStringLiteral("dbrSex"));
    m_dbrSex->setTitle(QStringLiteral("성별"));
    m_dbrSex->setItems({QStringLiteral("남"), QStringLiteral("여")});

    auto plain = [fields](const QString &text) { return new QLabel(text, fields); };
    g->addWidget(plain(QStringLiteral("성  명")), 0, 0);
    g->addWidget(m_dbeName, 0, 1);
    g->addWidget(plain(QStringLiteral("휴대폰")), 0, 2);
    g->addWidget(m_dbePhone, 0, 3);
    auto *sms = new QToolButton(fields);
    sms->setObjectName(QStringLiteral("sbSms"));
    sms->setText(QStringLiteral("문자"));
    sms->setToolTip(QStringLiteral("휴대폰\r\n문자발송"));
    g->addWidget(sms, 0, 4);
    auto *hangup = new QToolButton(fields);
    hangup->setObjectName(QStringLiteral("sbHangup"));
    hangup->setText(QStringLiteral("☎"));
    hangup->setToolTip(QStringLiteral("전화걸기"));
    // Hidden here; showCallButtons shows it when the telephony layout offers dialling.
    hangup->hide();
    g->addWidget(hangup, 0, 5);
    connect(hangup, &QToolButton::clicked, this, &RecordEditor::sbHangupClick);
    g->addWidget(plain(QStringLiteral("☏ 전화")), 1, 0);
    g->addWidget(m_dbeTel1, 1, 1);
    g->addWidget(plain(QStringLiteral("E-Mail")), 1, 2);
    g->addWidget(m_dbeEmail, 1, 3);
    auto *email = new QToolButton(fields);
    email->setObjectName(QStringLiteral("sbEmail"));
    email->setText(QStringLiteral(" 메일"));
    g->addWidget(email, 1, 4);
    g->addWidget(plain(QStringLiteral("소  속")), 2, 0);
    g->addWidget(m_dbeOffice, 2, 1);
    auto *getOffice = new QToolButton(fields);
    getOffice->setObjectName(QStringLiteral("sbGetoffice"));
    getOffice->setText(QStringLiteral("조합 찾기"));
    g->addWidget(getOffice, 2, 2);
    g->addWidget(plain(QStringLiteral("직  책")), 2, 3);
    g->addWidget(m_dbeDuty, 2, 4);
    g->addWidget(plain(QStringLiteral("연  령")), 3, 0);
    g->addWidget(m_dbcbAge, 3, 1);
    g->addWidget(categoryLabel(fields, "Label24", QStringLiteral("소재지(구)"), 24), 3, 2);
    g->addWidget(m_dbcbGu, 3, 3, 1, 2);
    g->addWidget(categoryLabel(fields, "labSduser", QStringLiteral("문의주체"), 4), 4, 0);
    g->addWidget(m_dbcbSduser, 4, 1);
    g->addWidget(categoryLabel(fields, "labSdpath", QStringLiteral("상담경로"), 7), 4, 2);
    g->addWidget(m_dbcbSdpath, 4, 3, 1, 2);
    g->addWidget(m_dbrSex, 5, 0, 1, 2);
    auto *folders = new QHBoxLayout;
    auto *photoPath = new QToolButton(fields);
    photoPath->setObjectName(QStringLiteral("sbPhoto_path"));
    photoPath->setText(QStringLiteral("고객 폴더"));
    photoPath->setToolTip(QStringLiteral("고객 \r\n폴더(자료실)\r\n열기"));
    auto *photoOption = new QToolButton(fields);
    photoOption->setObjectName(QStringLiteral("sbPhoto_path_option"));
    photoOption->setText(QStringLiteral("폴더 지정"));
    photoOption->setToolTip(QStringLiteral("고객\r\n폴더\r\n지정"));
    folders->addWidget(photoPath);
    folders->addWidget(photoOption);
    folders->addStretch();
    g->addLayout(folders, 5, 2, 1, 3);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    top->addWidget(fields, 3);

    // The value labels start empty and are kept by object name in m_officeLabels, where
    // showOfficeInfo writes them.
    auto *office = new QGroupBox(QStringLiteral("조합 정보"), page);
    office->setObjectName(QStringLiteral("pnOffice"));
    auto *form = new QFormLayout(office);
    form->setVerticalSpacing(2);
    const QList<QPair<const char *, QString>> labels{
        {"labOfficegubun", QStringLiteral("조합 구분")},   {"labYoohung", QStringLiteral("조합 유형")},
        {"labStep", QStringLiteral("설립 단계")},          {"labGubun", QStringLiteral("설립 구분")},
        {"labMkdate", QStringLiteral("설립예정일")},       {"labMembers", QStringLiteral("조합원 수")},
        {"labEducation_count", QStringLiteral("교육")},    {"labCase_count", QStringLiteral("사례정보")},
        {"labBangmoon_count", QStringLiteral("방문상담")}, {"labTrace_count", QStringLiteral("추적상담")},
        {"labEducation", QStringLiteral("교육 이수")}};
    for (const auto &[name, caption] : labels) {
        auto *value = new QLabel(office);
        value->setObjectName(QLatin1String(name));
        value->setStyleSheet(QStringLiteral("color: #000080"));
        value->setMinimumWidth(120);
        form->addRow(caption, value);
        m_officeLabels.insert(QLatin1String(name), value);
    }
    top->addWidget(office, 2);
    v->addLayout(top);

    // Detail tabs.
    m_pcMode = new QTabWidget(page);
    m_pcMode->setObjectName(QStringLiteral("pcMode"));
    // The call tab works on the call set. Its reload request reopens the calls for the current
    // member, and its category captions use the same category editor as the member fields.
    m_callTab = new MemberCallTab(m_fqrCti);
    connect(m_callTab, &MemberCallTab::reloadRequested, this, &RecordEditor::openCalls);
    connect(m_callTab, &MemberCallTab::categoryClicked, this, &RecordEditor::categoryLabelClick);
    m_pcMode->addTab(m_callTab, QStringLiteral("상담 접수"));

    auto *tsEducation = new QWidget;
    tsEducation->setObjectName(QStringLiteral("tsEducation"));
    auto *ev = new QVBoxLayout(tsEducation);
    ev->setContentsMargins(0, 0, 0, 0);
    m_rdgEducation = new DataGrid(tsEducation);
    m_rdgEducation->setObjectName(QStringLiteral("rdgEducation"));
    m_rdgEducation->setRecordSet(m_fqrEducation);
    GridColumn ispass = col("ISPASS", QStringLiteral("이수"), 50);
    // The pass-state column offers a pick list whose first entry is empty.
    ispass.pickList = {QString(), QStringLiteral("신청"), QStringLiteral("교육"), QStringLiteral("이수"),
                       QStringLiteral("보류")};
    // Course columns are read-only. The pass state, request date, deposit and score can be typed,
    // and only when the user has write rights.
    m_rdgEducation->gridModel()->setColumns(
        {col("EGUBUN", QStringLiteral("구분"), 60, true), col("EMODE", QStringLiteral("내방"), 40, true), ispass,
         col("ETITLE", QStringLiteral("강의명"), 200, true), col("EINSTRUCTOR", QStringLiteral("강사"), 60, true),
         col("WDATE", QStringLiteral("신청일"), 80), col("EDUDATE", QStringLiteral("교육 일자"), 80, true),
         col("EDUTIME", QStringLiteral("시간"), 80, true), col("DEPOSIT", QStringLiteral("입금"), 60),
         col("EPOINT", QStringLiteral("평점"), 40), col("EWHERE", QStringLiteral("장소"), 80, true)});
    m_rdgEducation->gridModel()->setEditable(session_user().WRITEOK == 1);
    draw_grid_row(m_rdgEducation, Qt::black, color_from_bgr(0xD1EFE2));
    ev->addWidget(m_rdgEducation);
    m_pcMode->addTab(tsEducation, QStringLiteral("교육/신청"));

    auto *tsPrecedent = new QWidget;
    tsPrecedent->setObjectName(QStringLiteral("tsPrecedent"));
    auto *ph = new QHBoxLayout(tsPrecedent);
    ph->setContentsMargins(0, 0, 0, 0);
    m_rdgPrecedent = new DataGrid(tsPrecedent);
    m_rdgPrecedent->setObjectName(QStringLiteral("rdgPrecedent"));
    m_rdgPrecedent->setRecordSet(m_fqrPrecedent);
    m_rdgPrecedent->gridModel()->setColumns({col("WDATE", QStringLiteral("등록일"), 90, true)});
    // The case grid lists only dates; the case's fields are edited in the bound controls beside
    // it.
    m_rdgPrecedent->setFixedWidth(120);
    draw_grid_row(m_rdgPrecedent, Qt::black, color_from_bgr(0xD1EFE2));
    ph->addWidget(m_rdgPrecedent);
    auto *caseBox = new QWidget(tsPrecedent);
    auto *cg = new QGridLayout(caseBox);
    cg->setContentsMargins(2, 2, 2, 2);
    auto *cb2 = new FieldCheckBox(QStringLiteral("제도이슈"), caseBox);
    cb2->setObjectName(QStringLiteral("DBCheckBox2"));
    // The two case flags are bound to the case set's PGUBUN3 and PGUBUN4, which newPrecedentRow
    // starts as "F".
    cb2->bind(m_fqrPrecedent, QStringLiteral("PGUBUN3"));
    cb2->installEventFilter(this);
    auto *cb3 = new FieldCheckBox(QStringLiteral("자문의뢰"), caseBox);
    cb3->setObjectName(QStringLiteral("DBCheckBox3"));
    cb3->bind(m_fqrPrecedent, QStringLiteral("PGUBUN4"));
    cb3->installEventFilter(this);
    m_dbeWdatePrecedent = new FieldLineEdit(caseBox);
    m_dbeWdatePrecedent->setObjectName(QStringLiteral("dbeWdate_precedent"));
    m_dbeWdatePrecedent->bind(m_fqrPrecedent, QStringLiteral("WDATE"));
    m_dbeWdatePrecedent->setMaxLength(10);
    m_dbeWdatePrecedent->installEventFilter(this);
    auto *dateButton = new QToolButton(caseBox);
    dateButton->setObjectName(QStringLiteral("SpeedButton1"));
    dateButton->setText(QStringLiteral("…"));
    m_dbcbDamdang = new FieldComboBox(caseBox);
    m_dbcbDamdang->setObjectName(QStringLiteral("dbcbDamdang"));
    m_dbcbDamdang->bind(m_fqrPrecedent, QStringLiteral("DDNAME"));
    m_dbcbDamdang->installEventFilter(this);
    auto *memo1 = new FieldMemo(caseBox);
    memo1->setObjectName(QStringLiteral("DBMemo12"));
    memo1->bind(m_fqrPrecedent, QStringLiteral("PMEMO1"));
    auto *memo2 = new FieldMemo(caseBox);
    memo2->setObjectName(QStringLiteral("DBMemo1"));
    memo2->bind(m_fqrPrecedent, QStringLiteral("PMEMO2"));
    cg->addWidget(new QLabel(QStringLiteral("등록일"), caseBox), 0, 0);
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(m_dbeWdatePrecedent);
    dateRow->addWidget(dateButton);
    cg->addLayout(dateRow, 0, 1);
    cg->addWidget(new QLabel(QStringLiteral("상담자"), caseBox), 0, 2);
    cg->addWidget(m_dbcbDamdang, 0, 3);
    cg->addWidget(cb2, 0, 4);
    cg->addWidget(cb3, 0, 5);
    cg->addWidget(new QLabel(QStringLiteral("문의"), caseBox), 1, 0);
    cg->addWidget(memo1, 1, 1, 1, 5);
    cg->addWidget(new QLabel(QStringLiteral("수요내용"), caseBox), 2, 0);
    cg->addWidget(memo2, 2, 1, 1, 5);
    auto *advisors = new QGroupBox(QStringLiteral("자문대상"), caseBox);
    auto *ag = new QGridLayout(advisors);
    ag->setContentsMargins(4, 2, 4, 2);
    const QStringList advisorTitles{QStringLiteral("법무"), QStringLiteral("회계세무"), QStringLiteral("법률"),
                                    QStringLiteral("인사노무"), QStringLiteral("기타")};
    // Five advisor combos get categories 27 to 31 and bind to JM1NAME to JM5NAME. Labels, combos
    // and fields share the index, so i = 2 gives labJamoon3, dbcbJamoon3, JM3NAME and category 29.
    for (int i = 0; i < 5; ++i) {
        const int category = 27 + i;
        auto *label = categoryLabel(advisors, QStringLiteral("labJamoon%1").arg(i + 1).toLatin1().constData(),
                                    advisorTitles[i], category);
        auto *c = new FieldComboBox(advisors);
        c->setObjectName(QStringLiteral("dbcbJamoon%1").arg(i + 1));
        c->bind(m_fqrPrecedent, QStringLiteral("JM%1NAME").arg(i + 1));
        c->installEventFilter(this);
        m_categoryCombos.insert(category, c);
        ag->addWidget(label, 0, i);
        ag->addWidget(c, 1, i);
    }
    cg->addWidget(advisors, 3, 0, 1, 6);
    cg->setColumnStretch(1, 1);
    cg->setColumnStretch(3, 1);
    ph->addWidget(caseBox, 1);
    m_pcMode->addTab(tsPrecedent, QStringLiteral("사례정보"));
    v->addWidget(m_pcMode, 1);

    // Detail command bar.
    auto *panel13 = new QWidget(page);
    panel13->setObjectName(QStringLiteral("Panel13"));
    auto *sub = new QHBoxLayout(panel13);
    sub->setContentsMargins(0, 0, 0, 0);
    m_bcmdAppendSub = command_button(panel13, "bcmdAppend_sub", QStringLiteral("추가"));
    m_bcmdDeleteSub = command_button(panel13, "bcmdDelete_sub", QStringLiteral("삭제"));
    m_bcmdSaveSub = command_button(panel13, "bcmdSave_sub", QStringLiteral("저장"));
    m_bcmdUndoSub = command_button(panel13, "bcmdUndo_sub", QStringLiteral("취소"));
    m_sbPlay = new QToolButton(panel13);
    m_sbPlay->setObjectName(QStringLiteral("sbPlay"));
    m_sbPlay->setText(QStringLiteral("듣기"));
    // The play button stays hidden until updateSubButtons finds a recorded call on the call tab.
    m_sbPlay->setVisible(false);
    connect(m_sbPlay, &QToolButton::clicked, m_callTab, &MemberCallTab::nnPlayClick);
    for (QWidget *w : {static_cast<QWidget *>(m_bcmdAppendSub), static_cast<QWidget *>(m_bcmdDeleteSub),
                       static_cast<QWidget *>(m_bcmdSaveSub), static_cast<QWidget *>(m_bcmdUndoSub),
                       static_cast<QWidget *>(m_sbPlay)})
        sub->addWidget(w);
    sub->addStretch();
    v->addWidget(panel13);

    connect(sms, &QToolButton::clicked, this, &RecordEditor::sbSmsClick);
    connect(email, &QToolButton::clicked, this, &RecordEditor::sbEmailClick);
    connect(getOffice, &QToolButton::clicked, this, &RecordEditor::sbGetofficeClick);
    connect(photoPath, &QToolButton::clicked, this, &RecordEditor::sbPhotoPathClick);
    connect(photoOption, &QToolButton::clicked, this, &RecordEditor::sbPhotoPathOptionClick);
    connect(dateButton, &QToolButton::clicked, this, &RecordEditor::speedButton1Click);
    connect(m_bcmdAppendSub, &QPushButton::clicked, this, &RecordEditor::bcmdAppendSubClick);
    connect(m_bcmdDeleteSub, &QPushButton::clicked, this, &RecordEditor::bcmdDeleteSubClick);
    connect(m_bcmdSaveSub, &QPushButton::clicked, this, &RecordEditor::bcmdSaveSubClick);
    connect(m_bcmdUndoSub, &QPushButton::clicked, this, &RecordEditor::bcmdUndoSubClick);
    return page;
}

// The picture grid is read-only, and the title field below it is the one editable value. The path
// label follows the PICNAME field through a FieldLink.
QWidget *RecordEditor::buildPicturePage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsPic"));
    auto *h = new QHBoxLayout(page);
    auto *left = new QWidget(page);
    auto *lv = new QVBoxLayout(left);
    lv->setContentsMargins(0, 0, 0, 0);
    m_rdgPic = new DataGrid(left);
    m_rdgPic->setObjectName(QStringLiteral("rdgPic"));
    m_rdgPic->setRecordSet(m_fqrPic);
    m_rdgPic->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rdgPic->gridModel()->setColumns({col("TITLE", QStringLiteral("내용"), 220), col("EXTNAME", QStringLiteral("확장자"), 60)});
    draw_grid_row(m_rdgPic, Qt::black, color_from_bgr(0xD1EFE2));
    lv->addWidget(m_rdgPic, 1);
    m_DBText7 = new QLabel(left);
    m_DBText7->setObjectName(QStringLiteral("DBText7"));
    m_DBText7->setWordWrap(true);
    m_DBText7->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *link7 = new FieldLink(m_DBText7, [this](const QVariant &v) { m_DBText7->setText(v.toString()); });
    link7->bind(m_fqrPic, QStringLiteral("PICNAME"));
    lv->addWidget(m_DBText7);
    auto *titleRow = new QHBoxLayout;
    m_dbePictitle = new FieldLineEdit(left);
    m_dbePictitle->setObjectName(QStringLiteral("dbePictitle"));
    m_dbePictitle->bind(m_fqrPic, QStringLiteral("TITLE"));
    m_dbePictitle->installEventFilter(this);
    m_bcmdPicsave = command_button(left, "bcmdPicsave", QStringLiteral("저장"));
    m_bcmdPicsave->setEnabled(false);
    titleRow->addWidget(m_dbePictitle, 1);
    titleRow->addWidget(m_bcmdPicsave);
    lv->addLayout(titleRow);
    auto *buttons = new QHBoxLayout;
    auto *append = command_button(left, "bcmdDocappend", QStringLiteral("문서 등록"));
    auto *remove = command_button(left, "bcmdPicdelete", QStringLiteral(" 삭제"));
    buttons->addWidget(append);
    buttons->addWidget(remove);
    buttons->addStretch();
    buttons->addWidget(new QLabel(QStringLiteral("내용확인: 더블클릭"), left));
    lv->addLayout(buttons);
    h->addWidget(left, 2);

    m_pnPreview = new QGroupBox(QStringLiteral("이미지 데이터 미리 보기"), page);
    m_pnPreview->setObjectName(QStringLiteral("pnPreview"));
    auto *pv = new QVBoxLayout(m_pnPreview);
    m_imgScroll = new QScrollArea(m_pnPreview);
    m_imgView = new QLabel;
    m_imgView->setObjectName(QStringLiteral("imgView"));
    m_imgView->setAlignment(Qt::AlignCenter);
    m_imgScroll->setWidget(m_imgView);
    m_imgScroll->setAlignment(Qt::AlignCenter);
    m_imgScroll->setWidgetResizable(true);
    m_imgView->installEventFilter(this);
    pv->addWidget(m_imgScroll, 1);
    auto *zoom = new QHBoxLayout;
    // Button ids 0 to 6 are the zoom tags that zoomClick maps to factors. Id 3 is "fit" and starts
    // checked.
    m_zoomGroup = new QButtonGroup(this);
    const QStringList captions{QStringLiteral("-4.0"), QStringLiteral("-2.0"), QStringLiteral("-1.5"),
                               QStringLiteral("최적"), QStringLiteral("1.5"),  QStringLiteral("2.0"),
                               QStringLiteral("4.0")};
    for (int tag = 0; tag < captions.size(); ++tag) {
        auto *b = new QRadioButton(captions[tag], m_pnPreview);
        b->setObjectName(QStringLiteral("RadioButton%1").arg(tag + 1));
        m_zoomGroup->addButton(b, tag);
        zoom->addWidget(b);
    }
    m_zoomGroup->button(3)->setChecked(true);
    pv->addLayout(zoom);
    h->addWidget(m_pnPreview, 3);

    connect(append, &QPushButton::clicked, this, &RecordEditor::bcmdDocappendClick);
    connect(remove, &QPushButton::clicked, this, &RecordEditor::bcmdPicdeleteClick);
    connect(m_bcmdPicsave, &QPushButton::clicked, this, &RecordEditor::bcmdPicsaveClick);
    connect(m_rdgPic, &QAbstractItemView::doubleClicked, this, &RecordEditor::rdgPicDblClick);
    connect(m_zoomGroup, &QButtonGroup::idClicked, this, &RecordEditor::zoomClick);
    return page;
}

QWidget *RecordEditor::buildConsentPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsOk"));
    auto *v = new QVBoxLayout(page);
    auto *group = new QGroupBox(QStringLiteral("개인정보 활용동의 및 정보 수신동의"), page);
    auto *gv = new QVBoxLayout(group);
    // Read-only text; the user agrees through the two check boxes below, not by editing it.
    m_mmAgreement = new QPlainTextEdit(group);
    m_mmAgreement->setObjectName(QStringLiteral("mmAgreement"));
    m_mmAgreement->setReadOnly(true);
    m_mmAgreement->setPlainText(QString::fromUtf8(kDefaultAgreement));
    gv->addWidget(m_mmAgreement);
    v->addWidget(group, 1);
    // Both consent boxes are bound to AGREEMENT1 and AGREEMENT2 in bindMember, since the member
    // set is known only later.
    m_dbcbOk = new FieldCheckBox(QStringLiteral("상담을 위한 개인정보 수집 및 이용에 동의합니다."), page);
    m_dbcbOk->setObjectName(QStringLiteral("dbcbOk"));
    m_DBCheckBox10 = new FieldCheckBox(QStringLiteral("소식지 발송을 위한 개인정보 수집 및 이용에 동의합니다."), page);
    m_DBCheckBox10->setObjectName(QStringLiteral("DBCheckBox10"));
    v->addWidget(m_dbcbOk);
    v->addWidget(m_DBCheckBox10);
    return page;
}

QWidget *RecordEditor::buildCommandBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("pnCommand"));
    bar->setFixedHeight(40);
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(2, 2, 2, 2);
    auto *nav = new QWidget(bar);
    nav->setObjectName(QStringLiteral("dbngMove"));
    auto *nh = new QHBoxLayout(nav);
    nh->setContentsMargins(0, 0, 0, 0);
    nh->setSpacing(1);
    const QList<QPair<QString, QString>> moves{{QStringLiteral("|◀"), QStringLiteral("처음")},
                                               {QStringLiteral("◀"), QStringLiteral("앞")},
                                               {QStringLiteral("▶"), QStringLiteral("뒤")},
                                               {QStringLiteral("▶|"), QStringLiteral("마지막")}};
    // Each navigation button passes its index 0 to 3 to navigate, meaning first, previous, next
    // and last.
    for (int i = 0; i < moves.size(); ++i) {
        auto *b = new QToolButton(nav);
        b->setObjectName(QStringLiteral("dbngMove%1").arg(i));
        b->setText(moves[i].first);
        b->setToolTip(moves[i].second);
        connect(b, &QToolButton::clicked, this, [this, i] { navigate(i); });
        nh->addWidget(b);
    }
    h->addWidget(nav);
    m_pnWdateinfo = new QWidget(bar);
    m_pnWdateinfo->setObjectName(QStringLiteral("pnWdateinfo"));
    auto *wh = new QHBoxLayout(m_pnWdateinfo);
    wh->setContentsMargins(8, 0, 8, 0);
    // Clicking the registration date lets a writer change it through dbText2Click; the
    // modification date beside it is display only.
    m_DBText2 = new ClickLabel(QString(), m_pnWdateinfo, [this] { dbText2Click(); });
    m_DBText2->setObjectName(QStringLiteral("DBText2"));
    m_DBText2->setToolTip(QStringLiteral("등록일 변경"));
    m_DBText1 = new QLabel(m_pnWdateinfo);
    m_DBText1->setObjectName(QStringLiteral("DBText1"));
    wh->addWidget(new QLabel(QStringLiteral("등록일"), m_pnWdateinfo));
    wh->addWidget(m_DBText2);
    wh->addWidget(new QLabel(QStringLiteral("수정일"), m_pnWdateinfo));
    wh->addWidget(m_DBText1);
    h->addWidget(m_pnWdateinfo);
    auto *pnCti = new QWidget(bar);
    pnCti->setObjectName(QStringLiteral("pnCti"));
    auto *ch = new QHBoxLayout(pnCti);
    ch->setContentsMargins(0, 0, 0, 0);
    auto *labRec = new QLabel(QStringLiteral("Rec ON"), pnCti);
    labRec->setObjectName(QStringLiteral("labRec"));
    labRec->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    auto *sbRecord = new QToolButton(pnCti);
    sbRecord->setObjectName(QStringLiteral("sbRecord"));
    sbRecord->setText(QStringLiteral("녹취"));
    auto *sbStop = new QToolButton(pnCti);
    sbStop->setObjectName(QStringLiteral("sbStop"));
    sbStop->setText(QStringLiteral("멈춤"));
    connect(sbRecord, &QToolButton::clicked, this, &RecordEditor::sbRecordClick);
    connect(sbStop, &QToolButton::clicked, this, &RecordEditor::sbStopClick);
    // They follow the main window's controls of the same names, those of
    // its state panel (the editor, hosted in the window, is no twin of its
    // own); the lamp takes their text and colour too, so that it never says
    // "Rec ON" while nothing records.
    auto *main = qobject_cast<MainWindow *>(main_window());
    for (QWidget *w : {static_cast<QWidget *>(labRec), static_cast<QWidget *>(sbRecord),
                       static_cast<QWidget *>(sbStop)}) {
        // A control is shown only when its twin exists and is visible within its own parent, so
        // with no main window all three stay hidden.
        QWidget *twin = main ? main->statePanelControl(w->objectName()) : nullptr;
        w->setVisible(twin && twin->isVisibleTo(twin->parentWidget()));
        ch->addWidget(w);
    }
    if (auto *twin = main ? qobject_cast<QLabel *>(main->statePanelControl(labRec->objectName())) : nullptr) {
        labRec->setText(twin->text());
        labRec->setProperty("fontColour", twin->property("fontColour"));
        labRec->setStyleSheet(twin->styleSheet());
    }
    h->addWidget(pnCti);
    h->addStretch();
    m_bcmdAppend = command_button(bar, "bcmdAppend", QStringLiteral("추가(&N)"));
    m_bcmdDelete = command_button(bar, "bcmdDelete", QStringLiteral("삭제(&D)"));
    m_bcmdSave = command_button(bar, "bcmdSave", QStringLiteral("저장(&S)"));
    m_bcmdClose = command_button(bar, "bcmdClose", QStringLiteral("닫기(&X)"));
    for (QPushButton *b : {m_bcmdAppend, m_bcmdDelete, m_bcmdSave, m_bcmdClose}) {
        b->setMinimumWidth(86);
        h->addWidget(b);
    }
    connect(m_bcmdAppend, &QPushButton::clicked, this, &RecordEditor::bcmdAppendClick);
    connect(m_bcmdDelete, &QPushButton::clicked, this, &RecordEditor::bcmdDeleteClick);
    connect(m_bcmdSave, &QPushButton::clicked, this, &RecordEditor::bcmdSaveClick);
    connect(m_bcmdClose, &QPushButton::clicked, this, &RecordEditor::bcmdCloseClick);
    return bar;
}

// ---------------------------------------------------------------- binding

void RecordEditor::setMemberSet(RecordSet *members)
{
    // Drops the connections to the previous set before taking the new one, so only one set drives
    // the editor. A null set returns right after they are cleared.
    for (const QMetaObject::Connection &c : m_memberConnections)
        disconnect(c);
    m_memberConnections.clear();
    m_members = members;
    if (!members)
        return;
    // The editor writes only with the user's rights, whoever made the set.
    set_update_options(members, session_user());
    bindMember();
    m_memberConnections << connect(members, &RecordSet::stateChanged, this, &RecordEditor::dsDataStateChange);
    m_memberConnections << connect(members, &RecordSet::currentRowChanged, this, &RecordEditor::followMember);
    // Opened on a row being added (a caller's new member): its store is
    // the end of an insert here too.
    m_inserting = members->state() == RecordState::Insert ? 1 : 0;
    setEditButtons(members->isEditing());
    showCaption();
}

// Binds every member field to its column. The two date labels reuse the FieldLink already under
// them, so a second call rebinds the link rather than adding another one.
void RecordEditor::bindMember()
{
    RecordSet *m = m_members;
    m_dbeName->bind(m, QStringLiteral("NAME"));
    m_dbePhone->bind(m, QStringLiteral("HPHONE"));
    m_dbeTel1->bind(m, QStringLiteral("TEL1"));
    m_dbeEmail->bind(m, QStringLiteral("EMAIL"));
    m_dbeOffice->bind(m, QStringLiteral("OFFICE"));
    m_dbeDuty->bind(m, QStringLiteral("DUTY"));
    m_dbcbAge->bind(m, QStringLiteral("AGE"));
    m_dbcbGu->bind(m, QStringLiteral("ADDR"));
    m_dbcbSduser->bind(m, QStringLiteral("SDUSER"));
    m_dbcbSdpath->bind(m, QStringLiteral("SDPATH"));
    m_dbrSex->bind(m, QStringLiteral("SEX"));
    m_dbcbOk->bind(m, QStringLiteral("AGREEMENT1"));
    m_DBCheckBox10->bind(m, QStringLiteral("AGREEMENT2"));
    auto *edate = m_DBText1->findChild<FieldLink *>();
    if (!edate)
        edate = new FieldLink(m_DBText1, [this](const QVariant &v) { m_DBText1->setText(v.toString()); });
    edate->bind(m, QStringLiteral("EDATE"));
    auto *wdate = m_DBText2->findChild<FieldLink *>();
    if (!wdate)
        wdate = new FieldLink(m_DBText2, [this](const QVariant &v) {
            // An empty registration date shows as dashes, which keeps the label visible and
            // clickable.
            m_DBText2->setText(v.toString().isEmpty() ? QStringLiteral("----/--/--") : v.toString());
        });
    wdate->bind(m, QStringLiteral("WDATE"));
}

bool RecordEditor::memberWritable() const
{
    // True only with write rights and a member set. Callers that go on to use the current row test
    // currentRow themselves.
    return session_user().WRITEOK == 1 && m_members;
}

bool RecordEditor::detailsWritable()
{
    // With no member, no current row or a row being added, there is no stored member to test, so
    // these cases pass without a server check.
    if (!m_members || m_members->currentRow() < 0 || m_members->state() == RecordState::Insert)
        return true;
    QString why;
    // Otherwise member_details_writable decides, and its reason is shown when it refuses.
    if (member_details_writable(module_db(), session_user(), m_members->text(QStringLiteral("OID")), &why))
        return true;
    show_message(this, why, {}, QMessageBox::Ok, QMessageBox::Warning);
    return false;
}

void RecordEditor::applyRights()
{
    // Runs once, from the first showEvent, when the fields exist and are bound.
    const bool writable = session_user().WRITEOK == 1;
    set_editor_readonly(this, writable);
    // Controls of other classes that write.
    m_dbeWdatePrecedent->setReadOnly(!writable);
    m_dbePictitle->setReadOnly(!writable);
    m_bcmdAppend->setVisible(true);
}

// ---------------------------------------------------------------- show and close

void RecordEditor::showEvent(QShowEvent *event)
{
    // This block runs only on the first showing: placement, the consent text, the current page's
    // data, the office panel, rights, combo lists, the call buttons and the grid setup. Later
    // showings go straight to QDialog.
    if (!m_shown) {
        m_shown = true;
        placeWindow();
        const QString agreement = system_path(QStringLiteral("agreement.txt"));
        QFile file(agreement);
        if (file.open(QIODevice::ReadOnly)) {
            QTextStream in(&file);
            m_mmAgreement->setPlainText(in.readAll());
        }
        // No tab-change signal fires for the page that is already current, so it is loaded
        // directly here.
        pageChanged(m_pcEdit->currentIndex());
        showOfficeInfo();
        if (m_pcEdit->currentWidget() == m_tsData)
            m_dbeName->setFocus();
        applyRights();
        fillCombos();
        // When the telephony setting top_show is 1, the editor is raised above the other windows.
        if (dm() && telephony_state(*dm()).cti.top_show == 1)
            raise();
        showCallButtons();
        m_callTab->fillLists();
        setup_grid(m_callTab->grid());
        m_callTab->applyWidths();
        for (DataGrid *grid : {m_rdgEducation, m_rdgPrecedent, m_rdgPic}) {
            setup_grid(grid);
            apply_widths(grid);
        }
        // Matches the command buttons to whether the member row is already being edited, as when
        // the editor opens on a row being added.
        if (m_members)
            setEditButtons(m_members->isEditing());
    }
    QDialog::showEvent(event);
}

void RecordEditor::fillCombos()
{
    const QSqlDatabase db = module_db();
    QStringList users;
    // The case's counsellor combo lists the distinct user names; each category combo then gets its
    // own category's values.
    fill_distinct_values(db, QStringLiteral("userinfo"), QStringLiteral("NAME"), users, QString());
    m_dbcbDamdang->setItems(users);
    for (auto it = m_categoryCombos.cbegin(); it != m_categoryCombos.cend(); ++it) {
        QStringList values;
        fill_item_values(db, values, it.key(), QString());
        it.value()->setItems(values);
    }
}

bool RecordEditor::listKeepsMembers() const
{
    // True when the member list is open and this editor works on that list's own record set. A
    // member edit left pending then stays with the list.
    auto *list = dm() ? qobject_cast<MemberList *>(dm()->forms().frmListdata.data()) : nullptr;
    return list && m_members && list->records() == m_members;
}

void RecordEditor::closeEvent(QCloseEvent *event)
{
    // The close cancels what is being edited. A save whose answer was lost
    // is settled by that cancel and what it found is said: one that had
    // landed stays in the list. One the server can't tell now keeps the
    // editor open, since the detail rows and a caller's member row go with
    // it; only the member list's own row stays in the list being edited
    // (saved or cancelled from there later).
    for (RecordSet *rs : {m_fqrEducation, m_fqrPrecedent, m_fqrCti, m_fqrPic}) {
        // A false end_edit means the edit could not be settled. Ignoring the event keeps the
        // window open with that edit still in place.
        if (!end_edit(this, rs)) {
            event->ignore();
            return;
        }
    }
    // A member edit that cannot be settled blocks the close only when the set is not the member
    // list's.
    if (m_members && m_members->isEditing() && !end_edit(this, m_members) && !listKeepsMembers()) {
        event->ignore();
        return;
    }
    // The education, case and picture sets close with the window; the call set is left as the call
    // tab has it.
    for (RecordSet *rs : {m_fqrEducation, m_fqrPrecedent, m_fqrPic})
        rs->close();
    QDialog::closeEvent(event);
}

void RecordEditor::keyPressEvent(QKeyEvent *event)
{
    // No default button and no close on Esc: Esc cancels the pending edits.
    if (event->key() == Qt::Key_Escape) {
        // Escape never closes the editor; it ends the education and member edits through
        // cancelAll.
        cancelAll();
        return;
    }
    // Enter is swallowed at dialog level so it never triggers a button. The fields move focus on
    // Enter through eventFilter instead.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(event);
}

bool RecordEditor::eventFilter(QObject *watched, QEvent *event)
{
    // Double-clicking the preview prints the loaded image. m_lastOpened records the print file
    // name only when print_image reports success, and the event is consumed either way.
    if (watched == m_imgView && event->type() == QEvent::MouseButtonDblClick) {
        if (!m_picture->isNull() && print_image(m_picture->toImage()))
            m_lastOpened = QStringLiteral("prn_image.jpg");
        return true;
    }
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Leaving the field; a window switch or a popup is no leaving.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (watched == m_dbeName)
                alreadyChkName();
            else if (watched == m_dbePhone || watched == m_dbeTel1)
                alreadyChk(static_cast<FieldLineEdit *>(watched));
            else if (watched == m_dbeEmail)
                alreadyChkEmail();
        }
        // Focus-out is always passed on, so the field still finishes its own editing.
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    // Enter in the picture title stores the title at once, since that field is the picture set's
    // only editable value. Focus stays in the field.
    if (watched == m_dbePictitle) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (m_fqrPic->state() == RecordState::Edit && !m_fqrPic->post())
                show_message(this, m_fqrPic->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    // In every other filtered field Enter acts as Tab.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        focusNextChild();
        return true;
    }
    if (key == Qt::Key_Escape) {
        cancelAll();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- member row

void RecordEditor::dsDataStateChange(RecordState state)
{
    // Follows the member set's state. Editing or adding turns the buttons to edit mode. Browse
    // turns them back and, after an insert on the data page, schedules one reload of the detail
    // tab. m_changed records that the member set changed while the editor was open.
    if (!m_members)
        return;
    // Duplicate checks left open apply only to a row being added, so any other state drops them.
    if (state != RecordState::Insert)
        m_uncheckedDuplicates.clear();
    if (state == RecordState::Edit || state == RecordState::Insert) {
        setEditButtons(true);
        if (state == RecordState::Insert)
            m_inserting = 1;
    } else if (state == RecordState::Browse) {
        setEditButtons(false);
        if (m_inserting == 1 && m_pcEdit->currentWidget() == m_tsData) {
            // Once the store has finished: its last step links the call log
            // to the new member (an unknown caller's ringing call), and
            // that call belongs in the list.
            // A new row dropped instead moves the set to another row, whose
            // panels followMember fills: they are not read a second time.
            m_reloadAfterStore = true;
            // The zero-delay timer runs after the store's remaining steps. std::exchange reads and
            // clears the flag in one step, so the reload runs at most once per store, and
            // followMember cancels it by clearing the flag on a row change.
            QTimer::singleShot(0, this, [this] {
                if (std::exchange(m_reloadAfterStore, false) && m_pcEdit->currentWidget() == m_tsData)
                    openActiveTab();
            });
        }
        m_inserting = 0;
    }
    showCaption();
    m_changed = 1;
}

// While editing, add and delete are off, save is on, and the close button becomes a cancel button
// with an undo icon. Add also needs write rights.
void RecordEditor::setEditButtons(bool editing)
{
    const SessionUser &user = session_user();
    m_bcmdAppend->setEnabled(!editing && user.WRITEOK == 1);
    m_bcmdDelete->setEnabled(!editing);
    m_bcmdSave->setEnabled(editing);
    // bcmdCloseClick chooses between closing and cancelling by comparing against this exact
    // caption, so the two captions must stay in step.
    m_bcmdClose->setText(editing ? QStringLiteral("취소(&X)") : QStringLiteral("닫기(&X)"));
    m_bcmdClose->setIcon(QIcon(system_path(editing ? QStringLiteral("sb_undo_16x16.bmp")
                                                   : QStringLiteral("sb_exit_16x16.bmp"))));
}

void RecordEditor::followMember()
{
    // A row change cancels any reload still pending from a store.
    m_reloadAfterStore = false;
    showCaption();
    // Before the first showing the panels are left empty, since showEvent fills them.
    if (!m_shown)
        return; // the first showing fills every panel
    // Every panel shows the member the set now stands on: a new row has no
    // cooperative and no detail rows yet. A detail row being edited is
    // stored first (it belongs to the member it was made for).
    for (RecordSet *rs : {m_fqrEducation, m_fqrPrecedent, m_fqrCti, m_fqrPic})
        if (!rs->finishEdit())
            end_edit(this, rs, rs->lastError());
    showOfficeInfo();
    if (m_pcEdit->currentWidget() == m_tsData)
        openActiveTab();
    else if (m_pcEdit->currentWidget() == m_tsPic)
        openPictures();
}

void RecordEditor::showCaption()
{
    if (!m_members || m_members->currentRow() < 0) {
        // No member shown: no name over the empty fields.
        setWindowTitle(QStringLiteral("자료 편집"));
        return;
    }
    // The caption reads "NAME  (OFFICE)" from the current member's two fields, with two spaces
    // before the bracket.
    setWindowTitle(QStringLiteral("%1  (%2)").arg(m_members->text(QStringLiteral("NAME")),
                                                  m_members->text(QStringLiteral("OFFICE"))));
}

bool RecordEditor::saveAll()
{
    // Stores in a fixed order: open duplicate checks, then the member row, then an education row
    // in edit. The first failure shows its error and stops, so a refused member row leaves the
    // education edit pending.
    if (!recheckDuplicates())
        return false;
    if (m_members && m_members->isEditing() && !m_members->post()) {
        show_message(this, m_members->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
        return false;
    }
    if (m_fqrEducation->isEditing() && !m_fqrEducation->post()) {
        show_message(this, m_fqrEducation->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
        return false;
    }
    m_changed = 1;
    // Clearing the pending caller also ends the duplicate-check skip that pendingCallerSkip reads
    // from it.
    if (dm())
        telephony_state(*dm()).pendingCaller = PendingCaller();
    return true;
}

void RecordEditor::cancelAll()
{
    // Cancels the education edit first, then the member edit.
    end_edit(this, m_fqrEducation);
    if (m_members && m_members->isEditing()) {
        const bool adding = m_members->state() == RecordState::Insert;
        // When the cancelled member row was a new one, the set now stands on another row, so focus
        // leaves the fields.
        if (end_edit(this, m_members) && adding)
            leaveFields();
    }
}

void RecordEditor::bcmdSaveClick()
{
    if (!m_members)
        return;
    // The rule is the member row's being saved: a row not in edit (also
    // one whose read failed, whose empty fields are no values) saves none.
    if (m_members->isEditing() && m_members->text(QStringLiteral("NAME")).isEmpty()
        && m_members->text(QStringLiteral("OFFICE")).isEmpty()) {
        show_message(this, QStringLiteral("둘(이름과 회사명)중에 하나는 반드시 입력되어야 합니다."));
        return;
    }
    saveAll();
}

void RecordEditor::bcmdCloseClick()
{
    // The caption tells whether the button now closes the window or cancels an edit; see
    // setEditButtons.
    if (m_bcmdClose->text() == QStringLiteral("닫기(&X)"))
        close();
    else
        cancelAll();
}

void RecordEditor::bcmdAppendClick()
{
    if (!memberWritable())
        return;
    // Any pending edit is cancelled first, and the data page is brought forward so the new row's
    // fields are visible once insert starts it.
    cancelAll();
    m_pcEdit->setCurrentWidget(m_tsData);
    if (!m_members->insert()) {
        show_message(this, m_members->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    m_dbeName->setFocus();
}

void RecordEditor::bcmdDeleteClick()
{
    // Deleting needs delete rights and the user's confirmation.
    if (session_user().DELETEOK != 1 || !m_members)
        return;
    if (!ask_yes_no(this, QStringLiteral("선택하신 자료를 삭제 하시겠습니까 ?  삭제된 자료는 복구할수 없습니다.")))
        return;
    // A row being edited or added is only cancelled, not deleted.
    if (m_members->isEditing()) {
        const bool adding = m_members->state() == RecordState::Insert;
        if (end_edit(this, m_members) && adding)
            leaveFields();
        return;
    }
    // A stored row is removed only when the set has rows and stands on one; a refusal shows the
    // set's error.
    if (!m_members->isEmpty() && m_members->currentRow() >= 0 && !m_members->remove())
        show_message(this, m_members->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
}

void RecordEditor::dbText2Click()
{
    // Lets a writer pick a new registration date, starting from the current one. set_field_text
    // writes the picked text, and a refusal shows the set's error.
    if (!memberWritable() || m_members->currentRow() < 0)
        return;
    QString picked;
    if (pick_date(this, m_members->text(QStringLiteral("WDATE")), &picked)
        && !set_field_text(m_members, QStringLiteral("WDATE"), picked))
        show_message(this, m_members->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
}

void RecordEditor::navigate(int step)
{
    // Leaving a new row saves it.
    if (!m_members || !recheckDuplicates())
        return;
    // The panels follow the row the set moves to.
    switch (step) {
    // Moving to another row ends the current row's edit, which is when a new row is saved.
    case 0: m_members->first(); break;
    case 1: m_members->prior(); break;
    case 2: m_members->next(); break;
    default: m_members->last(); break;
    }
}

void RecordEditor::showOfficeInfo()
{
    // Every office label is cleared first, so any early return leaves the panel empty rather than
    // showing the previous member.
    for (QLabel *l : std::as_const(m_officeLabels))
        l->clear();
    if (!m_members || !m_members->isOpen() || m_members->isEmpty() || m_members->currentRow() < 0)
        return;
    // A row that could not be read (or that another user deleted) shows
    // nothing.
    if (!m_members->readCurrentRow())
        return;
    const QSqlDatabase db = module_db();
    OfficeRecord office;
    const QString officeOid = m_members->text(QStringLiteral("OFFICEOID"));
    // A member with no cooperative key skips the query, and the default record leaves the text
    // labels empty.
    if (!officeOid.isEmpty())
        load_office_record(db, office, QStringLiteral("WHERE OID = %1 ").arg(sql_literal(db, officeOid)));
    m_officeLabels[QStringLiteral("labOfficegubun")]->setText(office.OFFICEGUBUN);
    m_officeLabels[QStringLiteral("labYoohung")]->setText(office.YOOHUNG);
    m_officeLabels[QStringLiteral("labGubun")]->setText(office.MKGUBUN);
    m_officeLabels[QStringLiteral("labStep")]->setText(office.MKSTEP);
    // A member without a cooperative shows the zeroed record: 0 members.
    m_officeLabels[QStringLiteral("labMembers")]->setText(QString::number(office.MEMBERS));
    m_officeLabels[QStringLiteral("labMkdate")]->setText(office.MKDATE);
    // A member without a key yet (a new row) has no rows of its own: an
    // empty key would count those of no member (participants who are not
    // members).
    const QString member = m_members->text(QStringLiteral("OID"));
    const QString oid = sql_literal(db, member);
    const QString condition = QStringLiteral("WHERE ADDROID = %1 ").arg(oid);
    // Each label counts the member's rows in one table. count_rows yields no value when its query
    // fails.
    const QList<QPair<const char *, const char *>> counts{{"labEducation_count", "edumembers"},
                                                          {"labBangmoon_count", "visit"},
                                                          {"labCase_count", "precedent"},
                                                          {"labTrace_count", "trace"}};
    for (const auto &[label, table] : counts) {
        // A count that failed shows as unknown, never as none.
        const std::optional<int> n =
            member.isEmpty() ? std::optional<int>(0) : count_rows(db, QLatin1String(table), condition);
        m_officeLabels[QLatin1String(label)]->setText(n ? QString::number(*n) : QStringLiteral("?"));
    }
    // The education summary joins the kinds of courses whose pass state starts with 이수. A new
    // member without a key leaves it empty.
    if (!member.isEmpty())
        m_officeLabels[QStringLiteral("labEducation")]->setText(join_education_kinds(
            db, QStringLiteral("edumembers"),
            QStringLiteral("WHERE ADDROID = %1 AND ISPASS LIKE %2").arg(oid, sql_literal(db, QStringLiteral("이수%")))));
}

void RecordEditor::sbGetofficeClick()
{
    // Without write rights or a current row, the button only refreshes the panel.
    if (!memberWritable() || m_members->currentRow() < 0) {
        showOfficeInfo();
        return;
    }
    OfficeRecord record;
    {
        // The picker fills record, and its resultFlag is 1 only when a cooperative was chosen.
        // Scoping it here closes the picker before the panel is refreshed.
        OfficePicker picker(this);
        picker.setTarget(&record);
        picker.setSelectVisible(true);
        picker.exec();
        if (picker.resultFlag() == 1) {
            // The picked cooperative's key, name and registration number go into the member row,
            // which is then stored once the open duplicate checks pass. A failing step shows the
            // set's error.
            if (!set_field_text(m_members, QStringLiteral("OFFICEOID"), record.OID)
                || !m_members->setValue(QStringLiteral("OFFICE"), record.OFFICE)
                || !m_members->setValue(QStringLiteral("OFFICEREG"), record.REGNO))
                show_message(this, m_members->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
            else if (recheckDuplicates() && !m_members->post())
                show_message(this, m_members->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
        }
    }
    // The panel is refreshed in every case, including after a cancelled pick.
    showOfficeInfo();
}

void RecordEditor::categoryLabelClick(int category)
{
    // Looks for the combo among the editor's own category combos, then falls back to the call
    // tab's list. With neither there is nothing to refill, and the method returns.
    FieldComboBox *combo = m_categoryCombos.value(category, m_callTab->categoryList(category));
    if (!combo)
        return;
    if (dm()) {
        ItemCategory &slot = dm()->itemCategories()[category];
        // The category editor works on the module's slot for this number, initialised first.
        init_item_category(slot, category);
        pick_item_value(slot, 0, this);
    }
    QStringList values;
    // The combo is refilled from the database, so values added or renamed in the editor appear at
    // once.
    fill_item_values(module_db(), values, category, QString());
    combo->setItems(values);
}

void RecordEditor::sbSmsClick()
{
    // The main window's one-recipient composer; a number too short to be a
    // recipient is left out.
    const SmsComposerOpener open = sms_composer();
    if (!open)
        return;
    const QString number = m_dbePhone->text();
    QWidget *owner = main_window();
    // A number under 10 characters goes as empty; a 9-character entry, for example, opens the
    // composer without a recipient number.
    open(owner ? owner : this, m_dbeName->text(), number.size() >= 10 ? number : QString());
}

void RecordEditor::sbEmailClick()
{
    // An address under 6 characters is not passed to the mail program.
    if (m_dbeEmail->text().size() >= 6)
        send_mail_to(m_dbeEmail->text());
}

// ---------------------------------------------------------------- pages and detail tabs

void RecordEditor::pageChanging(int from)
{
    // The member edit is finished before a page switch, once the open duplicate checks pass; a
    // failure is shown but the switch still goes ahead.
    if (m_members && m_members->isEditing() && recheckDuplicates() && !m_members->finishEdit())
        show_message(this, m_members->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
    // Leaving the picture page finishes its edit, closes the picture set and empties the preview;
    // pageChanged reloads them when the page comes back.
    if (m_pcEdit->widget(from) == m_tsPic) {
        if (!m_fqrPic->finishEdit())
            end_edit(this, m_fqrPic, m_fqrPic->lastError());
        m_fqrPic->close();
        clearPreview();
    }
}

void RecordEditor::pageChanged(int index)
{
    QWidget *page = m_pcEdit->widget(index);
    if (page == m_tsData)
        openActiveTab();
    else if (page == m_tsPic) {
        openPictures();
        // The preview shows only when the is_pic_preview setting is 1, or when there is no module.
        m_pnPreview->setVisible(!dm() || dm()->settings().is_pic_preview == 1);
    }
    const bool data = page == m_tsData;
    // The member commands and the date panel are visible only on the data page.
    for (QWidget *w : {static_cast<QWidget *>(m_bcmdAppend), static_cast<QWidget *>(m_bcmdDelete),
                       static_cast<QWidget *>(m_bcmdSave), m_pnWdateinfo})
        w->setVisible(data);
    showCaption();
}

void RecordEditor::detailTabChanging(int from)
{
    // The index comes from the stored previous index. A failure to finish is reported, but the new
    // tab still opens.
    RecordSet *rs = from == kTabEducation   ? m_fqrEducation
                    : from == kTabPrecedent ? m_fqrPrecedent
                    : from == kTabCalls     ? m_fqrCti
                                            : nullptr;
    if (rs && !rs->finishEdit())
        show_message(this, rs->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
}

QString RecordEditor::detailCondition() const
{
    // A key no member has: no row is shown (a new row has no key before its
    // new-row handler gives it one, and rows without a member have none).
    const QString none = QStringLiteral("Not found data");
    // A member set that is closed, empty or on no row yields the placeholder key as well.
    if (!m_members || !m_members->isOpen() || m_members->isEmpty() || m_members->currentRow() < 0)
        return none;
    const QString oid = m_members->text(QStringLiteral("OID"));
    return oid.isEmpty() ? none : oid;
}

RecordSet *RecordEditor::activeDetailSet() const
{
    // Any other index gives null, which updateSubButtons and the detail commands read as "no
    // detail set".
    switch (m_pcMode->currentIndex()) {
    case kTabCalls: return m_fqrCti;
    case kTabEducation: return m_fqrEducation;
    case kTabPrecedent: return m_fqrPrecedent;
    default: return nullptr;
    }
}

void RecordEditor::openActiveTab()
{
    switch (m_pcMode->currentIndex()) {
    case kTabEducation: openEducation(); break;
    case kTabPrecedent: openPrecedents(); break;
    case kTabCalls: openCalls(); break;
    default: break;
    }
    updateSubButtons();
}

void RecordEditor::openCalls()
{
    // Stores the key used, so the call tab's queries and later reloads use the same member.
    m_detailCondition = detailCondition();
    m_callTab->openCalls(m_detailCondition);
    updateSubButtons();
}

void RecordEditor::showCallButtons()
{
    DataModule *d = dm();
    if (!d)
        return;
    const TelephonyState &state = telephony_state(*d);
    // call_buttons_layout decides from the autorun flag, the device offset and the server device
    // kind whether dialling and the recording panel show, and how tall the command bar is.
    const CallButtonsLayout l =
        call_buttons_layout(state.cti.autorun, state.cti.device_offset, state.serverDeviceKind);
    if (QWidget *hangup = findChild<QWidget *>(QStringLiteral("sbHangup")))
        hangup->setVisible(l.dial);
    if (QWidget *pnCti = findChild<QWidget *>(QStringLiteral("pnCti")))
        pnCti->setVisible(l.ctiPanel);
    if (!l.ctiPanel)
        return;
    // The main window's own recording buttons, those of its state panel
    // (a view hosted in it has controls of the same names).
    auto *main = qobject_cast<MainWindow *>(main_window());
    // Each recording button shows only when the main window's button of the same name is visible
    // within its parent.
    for (const char *name : {"sbRecord", "sbStop"}) {
        QWidget *mine = findChild<QWidget *>(QLatin1String(name));
        QWidget *twin = main ? main->statePanelControl(QLatin1String(name)) : nullptr;
        if (mine)
            mine->setVisible(twin && twin->isVisibleTo(twin->parentWidget()));
    }
    // A height of 0 keeps the bar's fixed 40 pixels.
    if (l.commandHeight > 0)
        if (QWidget *bar = findChild<QWidget *>(QStringLiteral("pnCommand")))
            bar->setFixedHeight(l.commandHeight);
}

void RecordEditor::sbHangupClick()
{
    // Opens the dial window with no number given, for the current member set.
    open_dial_window(QString(), m_members);
}

void RecordEditor::sbRecordClick()
{
    start_recording(this);
}

void RecordEditor::sbStopClick()
{
    // When the member list is open, the current member is first written as the dial target.
    if (dm() && dm()->forms().frmListdata)
        fill_dial_target(telephony_state(*dm()).dialTarget, m_members);
    // With device offset 13 the main window's phone recording is stopped. The call list is
    // reloaded afterwards in any case.
    if (dm() && telephony_state(*dm()).cti.device_offset == 13)
        if (auto *main = qobject_cast<MainWindow *>(main_window()))
            stop_phone_recording(*main);
    openCalls();
}

void RecordEditor::openEducation()
{
    // Reopens the education set for the current member's key, ordered by edate then OID, and moves
    // to the last row. The wait cursor is restored on both paths.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_detailCondition = detailCondition();
    m_fqrEducation->close();
    if (!m_fqrEducation->open(QStringLiteral("SELECT * FROM edumembers WHERE ADDROID = ? ORDER BY edate, OID"),
                              {m_detailCondition}))
        show_message(this, m_fqrEducation->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
    else
        m_fqrEducation->last();
    QApplication::restoreOverrideCursor();
}

void RecordEditor::openPrecedents()
{
    // Same as openEducation for the case rows, ordered by wdate then OID.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_detailCondition = detailCondition();
    m_fqrPrecedent->close();
    if (!m_fqrPrecedent->open(QStringLiteral("SELECT * FROM precedent WHERE ADDROID = ? ORDER BY wdate, OID"),
                              {m_detailCondition}))
        show_message(this, m_fqrPrecedent->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
    else
        m_fqrPrecedent->last();
    QApplication::restoreOverrideCursor();
}

void RecordEditor::updateSubButtons()
{
    // The play button shows only on the call tab, and only when the current call was recorded.
    m_sbPlay->setVisible(m_pcMode->currentIndex() == kTabCalls && m_callTab->currentRowRecorded());
    RecordSet *rs = activeDetailSet();
    // With no detail set, all four detail commands are off.
    if (!rs) {
        for (QPushButton *b : {m_bcmdAppendSub, m_bcmdDeleteSub, m_bcmdSaveSub, m_bcmdUndoSub})
            b->setEnabled(false);
        return;
    }
    // An inactive set leaves the buttons as they were. Otherwise add and delete are on while
    // browsing, and save and undo are on during an edit.
    if (rs->state() == RecordState::Inactive)
        return;
    const bool editing = rs->isEditing();
    m_bcmdAppendSub->setEnabled(!editing);
    m_bcmdDeleteSub->setEnabled(!editing);
    m_bcmdSaveSub->setEnabled(editing);
    m_bcmdUndoSub->setEnabled(editing);
}

// Fills a new enrolment. It gets a fresh key, a copy of the member's user, name, office, phones
// and e-mail (TEL1 goes into TEL), the member's OID as ADDROID, and today as both dates.
void RecordEditor::newEducationRow(RecordSet &r)
{
    const SessionUser &user = session_user();
    const bool owner = dm() && dm()->settings().is_ddname_autoadd == 1;
    r.setValue(QStringLiteral("OID"), m_detailOid.next());
    if (m_members) {
        r.setValue(QStringLiteral("USERID"), m_members->text(QStringLiteral("USERID")));
        for (const char *c : {"NAME", "OFFICE", "HPHONE", "EMAIL"})
            r.setValue(QLatin1String(c), m_members->text(QLatin1String(c)));
        r.setValue(QStringLiteral("TEL"), m_members->text(QStringLiteral("TEL1")));
        r.setValue(QStringLiteral("ADDROID"), m_members->text(QStringLiteral("OID")));
    }
    // The counsellor is the session owner only when is_ddname_autoadd is 1; otherwise it is empty.
    r.setValue(QStringLiteral("DDNAME"), owner ? user.ownerName : QString());
    r.setValue(QStringLiteral("EDATE"), today_text());
    r.setValue(QStringLiteral("WDATE"), today_text());
}

// Copies the same member fields as an enrolment. The five PGUBUN and six NECESSITY flags start as
// "F".
void RecordEditor::newPrecedentRow(RecordSet &r)
{
    const SessionUser &user = session_user();
    const bool owner = dm() && dm()->settings().is_ddname_autoadd == 1;
    r.setValue(QStringLiteral("OID"), m_detailOid.next());
    if (m_members) {
        r.setValue(QStringLiteral("USERID"), m_members->text(QStringLiteral("USERID")));
        for (const char *c : {"NAME", "OFFICE", "HPHONE", "EMAIL"})
            r.setValue(QLatin1String(c), m_members->text(QLatin1String(c)));
        r.setValue(QStringLiteral("TEL"), m_members->text(QStringLiteral("TEL1")));
        r.setValue(QStringLiteral("ADDROID"), m_members->text(QStringLiteral("OID")));
    }
    r.setValue(QStringLiteral("DDNAME"), owner ? user.ownerName : QString());
    for (int i = 1; i <= 5; ++i)
        r.setValue(QStringLiteral("PGUBUN%1").arg(i), QStringLiteral("F"));
    for (int i = 1; i <= 6; ++i)
        r.setValue(QStringLiteral("NECESSITY%1").arg(i), QStringLiteral("F"));
    r.setValue(QStringLiteral("WDATE"), today_text());
    r.setValue(QStringLiteral("EDATE"), today_text());
    // The default advisors of the settings.
    if (dm())
        for (int i = 0; i < 5; ++i)
            r.setValue(QStringLiteral("JM%1NAME").arg(i + 1), dm()->settings().jamoon_gubun_name[i]);
}

void RecordEditor::newPictureRow(RecordSet &r)
{
    const SessionUser &user = session_user();
    const bool owner = dm() && dm()->settings().is_ddname_autoadd == 1;
    // Attachments take their keys from m_picOid, and carry the session user's USERID and OFFICEID
    // rather than the member's.
    r.setValue(QStringLiteral("OID"), m_picOid.next());
    r.setValue(QStringLiteral("ADDROID"), m_members ? m_members->text(QStringLiteral("OID")) : QString());
    r.setValue(QStringLiteral("USERID"), user.USERID);
    r.setValue(QStringLiteral("OFFICEID"), user.OFFICEID);
    // With is_ddname_autoadd 1 the member's DDNAME and SOSOCK are copied; otherwise both stay
    // empty.
    r.setValue(QStringLiteral("DDNAME"), owner && m_members ? m_members->text(QStringLiteral("DDNAME")) : QString());
    r.setValue(QStringLiteral("SOSOCK"), owner && m_members ? m_members->text(QStringLiteral("SOSOCK")) : QString());
}

void RecordEditor::recountCourse(const QString &courseOid)
{
    QString error;
    // An empty course key skips the recount. A failed recount is reported, but the enrolment
    // change it follows stays stored.
    if (!courseOid.isEmpty() && !recount_course(module_db(), courseOid, QString(), &error))
        show_message(this, QStringLiteral("교육 신청 인원을 고치지 못했습니다.\n") + error, {}, QMessageBox::Ok,
                     QMessageBox::Warning);
}

void RecordEditor::bcmdAppendSubClick()
{
    // Adds a detail row to the current tab, and the order matters. The member row is re-read and
    // its edit finished first, so the new row gets a stored member key. Rights are checked next.
    // The case and call tabs then append a row for the bound controls, while the education tab
    // stores a row for the picked course at once.
    if (!m_members || m_members->isEmpty() || m_members->currentRow() < 0)
        return;
    // A detail row goes under the member's key: a row that could not be
    // read has none to give it.
    if (!m_members->readCurrentRow()) {
        show_message(this, m_members->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    // Only a row being edited runs the open duplicate checks; a refused check changes nothing.
    if (m_members->isEditing() && !recheckDuplicates())
        return;
    if (!m_members->finishEdit()) {
        show_message(this, m_members->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    // Write rights are checked only after the member is stored, so a new member is saved even when
    // the detail row is then refused.
    if (session_user().WRITEOK != 1 || !detailsWritable())
        return;
    if (m_pcMode->currentIndex() == kTabPrecedent || m_pcMode->currentIndex() == kTabCalls) {
        RecordSet *rs = m_pcMode->currentIndex() == kTabCalls ? m_fqrCti : m_fqrPrecedent;
        if (!rs->finishEdit()) {
            show_message(this, rs->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
            return;
        }
        if (!rs->append())
            show_message(this, rs->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    if (m_pcMode->currentIndex() != kTabEducation)
        return;
    EducationPick pick;
    // The picker must return 1; a cancel adds nothing.
    if (open_education_picker(pick) != 1)
        return;
    if (!m_fqrEducation->finishEdit()) {
        show_message(this, m_fqrEducation->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    if (!m_fqrEducation->append()) {
        show_message(this, m_fqrEducation->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    // The course fields are set after append, so the member fields set by newEducationRow stay.
    // The post then runs the course recount connected in the constructor.
    m_fqrEducation->setValue(QStringLiteral("EDUCATIONOID"), pick.OID);
    m_fqrEducation->setValue(QStringLiteral("ETITLE"), pick.ETITLE);
    m_fqrEducation->setValue(QStringLiteral("EGUBUN"), pick.EGUBUN);
    m_fqrEducation->setValue(QStringLiteral("EDUDATE"), pick.EDUDATE);
    m_fqrEducation->setValue(QStringLiteral("EDUTIME"), pick.EDUTIMES);
    if (!m_fqrEducation->post()) {
        show_message(this, m_fqrEducation->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    // The office panel's education count changes with the new row.
    showOfficeInfo();
}

void RecordEditor::bcmdDeleteSubClick()
{
    RecordSet *rs = activeDetailSet();
    if (!rs || !rs->isOpen() || rs->isEmpty() || rs->currentRow() < 0 || session_user().DELETEOK != 1
        || !detailsWritable())
        return;
    if (!ask_yes_no(this, QStringLiteral("삭제한 자료는 다시 복구 할 수 없습니다.\n선택한 자료를 삭제하시겠습니까 ? "),
                    QStringLiteral("확인")))
        return;
    // The course key is read before removal, because the row is gone afterwards and its course
    // still needs a recount.
    const QString course = rs == m_fqrEducation ? rs->text(QStringLiteral("EDUCATIONOID")) : QString();
    if (!rs->remove()) {
        show_message(this, rs->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    if (rs == m_fqrEducation)
        recountCourse(course);
    showOfficeInfo();
}

void RecordEditor::bcmdSaveSubClick()
{
    RecordSet *rs = activeDetailSet();
    // Stores the active tab's row only when it is being edited.
    if (rs && rs->isEditing() && !rs->post())
        show_message(this, rs->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
}

void RecordEditor::bcmdUndoSubClick()
{
    end_edit(this, activeDetailSet());
}

void RecordEditor::speedButton1Click()
{
    // Picks a new case date starting from the current one; it needs write rights and an open case
    // set.
    if (session_user().WRITEOK != 1 || !m_fqrPrecedent->isOpen())
        return;
    QString picked;
    if (pick_date(this, m_fqrPrecedent->text(QStringLiteral("WDATE")), &picked)
        && !set_field_text(m_fqrPrecedent, QStringLiteral("WDATE"), picked))
        show_message(this, m_fqrPrecedent->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
}

// ---------------------------------------------------------------- duplicate checks

bool RecordEditor::pendingCallerSkip() const
{
    // While a pending caller has a number of 7 or more characters, the duplicate checks are
    // skipped; saveAll clears it.
    return dm() && telephony_state(*dm()).pendingCaller.TELNO.size() >= 7;
}

void RecordEditor::alreadyChkName()
{
    // Only a row being added is checked for a name that matches exactly.
    if (m_checking || pendingCallerSkip() || !m_members || m_members->state() != RecordState::Insert)
        return;
    // The last duplicate query is cleared first, so "go to" later uses only this check's query.
    m_duplicateQuery.clear();
    runDuplicateCheck(QStringLiteral("NAME"), MatchEquals, m_dbeName->text(), QStringLiteral("이름과"), false);
}

void RecordEditor::alreadyChk(FieldLineEdit *field)
{
    if (m_checking || pendingCallerSkip() || !m_members)
        return;
    m_duplicateQuery.clear();
    const QString text = field->text();
    // A phone under 7 trimmed characters is not checked.
    if (text.trimmed().size() < 7)
        return;
    const QString formatted = format_phone(text);
    const RecordState state = m_members->state();
    if (state != RecordState::Edit && state != RecordState::Insert)
        return;
    const QString column = field == m_dbePhone ? QStringLiteral("HPHONE") : QStringLiteral("TEL1");
    // In edit or insert mode, the number is written back in its formatted form when that differs.
    // If that write fails, no check runs.
    if (formatted != text && !m_members->setValue(column, formatted))
        return;
    if (state != RecordState::Insert)
        return;
    // Only a new row is then checked, against stored numbers that end with the formatted number.
    runDuplicateCheck(column, MatchEndsWith, formatted.trimmed(), QStringLiteral("전화번호와"), false);
}

void RecordEditor::alreadyChkEmail()
{
    // Checks the e-mail of a row being added for an exact match.
    if (m_checking || pendingCallerSkip() || !m_members || m_members->state() != RecordState::Insert)
        return;
    runDuplicateCheck(QStringLiteral("EMAIL"), MatchEquals, m_dbeEmail->text(), QStringLiteral("E-Mail과"), false);
}

bool RecordEditor::runDuplicateCheck(const QString &column, int kind, const QString &value, const QString &fieldWord,
                                     bool atSave)
{
    // Returns whether the store may go on. The column's unchecked mark is dropped before the
    // search; a refusal below adds it back for recheckDuplicates.
    m_uncheckedDuplicates.remove(column);
    QString statement;
    QString error;
    RowsInView view = duplicateView();
    const auto lines = find_rows_by_field(module_db(), QStringLiteral("addr"), column, &statement, kind, m_duplicate,
                                          value, &error, &view);
    // No lines and no error means there is no duplicate.
    if (!lines && !error.isEmpty()) {
        // No answer is no "no duplicate": the user decides.
        QString text = QStringLiteral("입력하신 %1 동일한 자료가 이미 있는지 확인하지 못했습니다.\n%2\n\n"
                                      "확인하지 않고 저장하시겠습니까?")
                           .arg(fieldWord, error.trimmed());
        text += atSave ? QStringLiteral("\n(아니오: 저장하지 않습니다.)")
                       : QStringLiteral("\n(아니오: 저장할 때 다시 확인합니다.)");
        // The question takes the focus; its focus-out must not check again.
        m_checking = true;
        // The user picks between going on without the check (true) and not going on (false); the
        // default button is "no".
        const bool without = ask_yes_no(this, text, QStringLiteral("중복 자료 확인"), QMessageBox::Warning, false);
        m_checking = false;
        if (!without)
            m_uncheckedDuplicates.insert(column, {kind, fieldWord});
        return without;
    }
    // The query of a search that found rows is kept for goToDuplicates.
    if (lines)
        m_duplicateQuery = statement;
    handleDuplicateSearch(lines, fieldWord, view);
    return true;
}

bool RecordEditor::recheckDuplicates()
{
    // Only a row being added has checks to repeat.
    if (!m_members || m_members->state() != RecordState::Insert)
        return true;
    // Iterates over a copy, because runDuplicateCheck removes and adds entries of
    // m_uncheckedDuplicates during the loop.
    const auto unchecked = m_uncheckedDuplicates;
    for (auto it = unchecked.cbegin(); it != unchecked.cend(); ++it) {
        if (!runDuplicateCheck(it.key(), it->first, m_members->text(it.key()).trimmed(), it->second, true))
            return false;
        // A duplicate found and the new row dropped (or the rows found shown).
        if (!m_members || m_members->state() != RecordState::Insert)
            return false;
    }
    return true;
}

RowsInView RecordEditor::duplicateView() const
{
    // A duplicate is one wherever it is in the table; what the dialog shows
    // of it is what the user may see.
    RowsInView view;
    view.condition = scope_condition(session_user(), module_db());
    return view;
}

void RecordEditor::handleDuplicateSearch(const std::optional<QStringList> &lines, const QString &fieldWord,
                                         const RowsInView &view)
{
    // With no lines there was no duplicate, and the row stays as it is.
    if (!lines)
        return;
    // The dialog takes the focus; its focus-out must not check again.
    m_checking = true;
    const int choice = showDuplicates(*lines, fieldWord, m_duplicate, view);
    m_checking = false;
    // "Cancel" drops a row being added, "go to" drops it and lists the duplicates, and "keep"
    // leaves it. Every choice but keep moves focus away from the fields.
    if (choice == DuplicateCancel) {
        if (m_members && m_members->state() == RecordState::Insert)
            end_edit(this, m_members);
    } else if (choice == DuplicateGoTo) {
        goToDuplicates();
    }
    if (choice != DuplicateKeep)
        leaveFields();
}

void RecordEditor::leaveFields()
{
    // A new row was dropped: the editor now shows a member the user did not
    // choose to edit (the row it stood on before, or the rows found), and
    // the keys that follow must not go on into its fields. The typing cursor goes to the
    // command for a new row, also when the window gets the focus back from
    // the dialog later (it returns to the focus it had).
    QWidget *rest = m_bcmdAppend->isEnabled() ? static_cast<QWidget *>(m_bcmdAppend) : m_bcmdClose;
    rest->setFocus(Qt::OtherFocusReason);
    showCaption();
}

int RecordEditor::showDuplicates(const QStringList &lines, const QString &fieldWord, const MemberSummary &summary,
                                 const RowsInView &view)
{
    DuplicateDialog dialog(this);
    // anyShown is true when the user's scope adds no condition or at least one duplicate lies
    // within it. With 1 shown and 2 hidden, for example, the dialog lists the match and adds that
    // 2 more belong to other users' members.
    const bool anyShown = view.condition.isEmpty() || view.shown > 0;
    QString message = anyShown
                          ? QStringLiteral("입력하신 %1 동일한 자료가 이미 입력 되어 있습니다.").arg(fieldWord)
                          : QStringLiteral("입력하신 %1 동일한 자료가 다른 사용자의 고객 정보에 이미 입력 되어 "
                                           "있습니다.")
                                .arg(fieldWord);
    if (anyShown && view.hidden > 0)
        message += QStringLiteral("\n다른 사용자의 고객 정보에도 %1건 더 있습니다.").arg(view.hidden);
    dialog.setMessage(message);
    if (anyShown) {
        dialog.setFurtherMatches(lines);
        dialog.setSummary(summary);
    } else {
        // Nothing of another user's member is shown, and there is nothing
        // for "찾아 가기" to show him.
        dialog.setRowsShown(false);
    }
    dialog.exec();
    return dialog.choice();
}

void RecordEditor::goToDuplicates()
{
    // Drops the new row first; if that cannot be done, nothing more happens.
    if (m_members && m_members->state() == RecordState::Insert && !end_edit(this, m_members))
        return;
    const int at = m_duplicateQuery.indexOf(QLatin1String("WHERE"));
    // Nothing more happens without a stored query, a module or an open member list.
    if (at < 0 || !dm())
        return;
    auto *list = qobject_cast<MemberList *>(dm()->forms().frmListdata.data());
    if (!list)
        return;
    // mid(at + 6) skips the five letters of WHERE and the character after them. "SELECT * FROM
    // addr WHERE NAME = ?" gives "NAME = ?", which the list opens as its condition.
    list->openMembers(m_duplicateQuery.mid(at + 6).trimmed(), std::nullopt, true);
}

// ---------------------------------------------------------------- attachments

QString RecordEditor::photoFolder() const
{
    // Empty without a module, as is docFolder.
    return dm() ? dm()->location().photo_path : QString();
}

QString RecordEditor::docFolder() const
{
    return dm() ? dm()->location().doc_path : QString();
}

void RecordEditor::openPictures()
{
    // Reopens the current member's pictures in key order and shows the last one. On failure it
    // returns before showPicture, so the preview is not redrawn.
    m_fqrPic->close();
    if (!m_fqrPic->open(QStringLiteral("SELECT * FROM pic WHERE addroid = ? ORDER BY oid"),
                        {detailCondition()})) {
        show_message(this, m_fqrPic->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    m_fqrPic->last();
    showPicture();
}

void RecordEditor::clearPreview()
{
    *m_picture = QPixmap();
    m_imgView->clear();
}

void RecordEditor::showPicture()
{
    // open means a current picture row exists; a row whose name is not a picture clears the
    // preview.
    const bool open = m_fqrPic->isOpen() && !m_fqrPic->isEmpty() && m_fqrPic->currentRow() >= 0;
    const QString name = open ? m_fqrPic->text(QStringLiteral("PICNAME")) : QString();
    if (open && !is_picture_name(name)) {
        clearPreview();
        return;
    }
    const QString placeholder = system_path(QStringLiteral("noPicture_ext.jpg"));
    // For a picture row, preview_file picks the file to load from the name, the two folders and
    // the placeholder. With no current row, the placeholder is shown when it exists.
    const QString file = open ? preview_file(name, photoFolder(), docFolder(), placeholder)
                              : (QFileInfo(placeholder).isFile() ? placeholder : QString());
    // A file that is empty or cannot be loaded clears the preview.
    if (file.isEmpty() || !m_picture->load(file)) {
        clearPreview();
        return;
    }
    // The checked zoom applies again, or fit when no button is checked.
    zoomClick(m_zoomGroup->checkedId() < 0 ? 3 : m_zoomGroup->checkedId());
}

void RecordEditor::zoomClick(int tag)
{
    // Tags 0 to 6 map to 1/4, 1/2, 1/1.5, fit (0), 1.5, 2 and 4. An id outside that range also
    // means fit.
    static const double factors[] = {0.25, 0.5, 1.0 / 1.5, 0, 1.5, 2.0, 4.0};
    m_zoom = tag >= 0 && tag < 7 ? factors[tag] : 0;
    if (m_picture->isNull()) {
        m_imgView->clear();
        return;
    }
    if (m_zoom == 0) {
        // The fit area is the scroll viewport less 4 pixels each way. A picture is only shrunk,
        // never enlarged: 2000×1000 in an 804×604 viewport becomes 800×400, while 300×200 stays as
        // it is.
        const QSize area = m_imgScroll->viewport()->size() - QSize(4, 4);
        QPixmap fitted = m_picture->size().width() > area.width() || m_picture->size().height() > area.height()
                             ? m_picture->scaled(area, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                             : *m_picture;
        m_imgView->setPixmap(fitted);
    } else {
        // A fixed factor scales both sides: tag 1 shows 2000×1000 as 1000×500, and tag 2 divides
        // each side by 1.5.
        m_imgView->setPixmap(m_picture->scaled(m_picture->size() * m_zoom, Qt::KeepAspectRatio,
                                               Qt::SmoothTransformation));
    }
}

void RecordEditor::bcmdDocappendClick()
{
    // Registering a document needs write rights, a current member row and detail write rights.
    if (!memberWritable() || m_members->isEmpty() || m_members->currentRow() < 0 || !detailsWritable())
        return;
    int ok = 0;
    QString path, title, password;
    bool copy = false;
    {
        OpenDocumentDialog dialog(this);
        dialog.exec();
        ok = dialog.okFlag();
        path = QDir::fromNativeSeparators(dialog.fileName());
        title = dialog.title();
        password = dialog.password();
        copy = dialog.copyChosen();
    }
    // Without an extension, a title that is a web address marks the row as a URL.
    QString ext = upper_extension(path);
    if (ext.isEmpty() && is_web_address(title))
        ext = QStringLiteral("URL");
    if (ok != 1)
        return;
    // With copy chosen, the file goes into the document folder first and the row stores the copy's
    // path. A failed copy stops before any row is added.
    if (copy && !path.isEmpty()) {
        const QString copied = copy_into_folder(path, docFolder());
        if (copied.isEmpty()) {
            show_message(this, QStringLiteral("원본자료를 문서저장 폴더로 복사 하는데 실패했습니다.문서저장 경로를 확인해 주세요%1")
                                   .arg(docFolder()));
            return;
        }
        path = copied;
    }
    // The picture set may be closed when this page was not shown, so it is opened for the member
    // first.
    if (!m_fqrPic->isOpen())
        openPictures();
    if (!m_fqrPic->append()) {
        show_message(this, m_fqrPic->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    m_fqrPic->setValue(QStringLiteral("PICNAME"), path);
    m_fqrPic->setValue(QStringLiteral("TITLE"), title);
    m_fqrPic->setValue(QStringLiteral("EXTNAME"), ext);
    // The password is kept as a salted hash; only its check needs it.
    m_fqrPic->setValue(QStringLiteral("PASSWD"), password.isEmpty() ? QString() : hash_password(password));
    if (!m_fqrPic->post()) {
        show_message(this, m_fqrPic->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    // The preview follows the newly posted row.
    showPicture();
}

void RecordEditor::rdgPicDblClick()
{
    // m_lastOpened is cleared first, and set only when something was printed or opened.
    m_lastOpened.clear();
    if (!m_fqrPic->isOpen() || m_fqrPic->isEmpty() || m_fqrPic->currentRow() < 0)
        return;
    const QString picname = m_fqrPic->text(QStringLiteral("PICNAME"));
    const QString title = m_fqrPic->text(QStringLiteral("TITLE"));
    const AttachmentKind kind = attachment_kind(picname, title);
    // Pictures print from the loaded preview, with no password prompt.
    if (kind == AttachmentKind::Picture) {
        if (!m_picture->isNull() && print_image(m_picture->toImage()))
            m_lastOpened = QStringLiteral("prn_image.jpg");
        return;
    }
    const QString stored = m_fqrPic->text(QStringLiteral("PASSWD"));
    // Links and files with a stored password open only after the typed one matches it.
    if (!stored.isEmpty()) {
        TextInputDialog ask(this);
        ask.labHelp()->setText(QStringLiteral("문서 열람을 위한 비밀번호를 입력해주세요."));
        ask.edDoc()->setMaxLength(20);
        ask.edDoc()->setEchoMode(QLineEdit::Password);
        ask.edDoc()->clear();
        ask.exec();
        if (ask.okFlag() != 1)
            return;
        if (!verify_password(ask.edDoc()->text(), stored)) {
            show_message(this, QStringLiteral("문서 열람을 위한 비밀번호가 맞지 않습니다."));
            return;
        }
    }
    if (kind == AttachmentKind::Link) {
        openStoredLink(title.trimmed());
        return;
    }
    QString why;
    // openable_target gives the path to open, or an empty path with an optional reason shown to
    // the user.
    const QString target = openable_target(picname, &why);
    if (target.isEmpty()) {
        show_message(this, why.isEmpty() ? QStringLiteral("파일을 찾을 수 없습니다.\n%1").arg(picname) : why,
                     {}, QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    if (!open_attachment_target(target, false)) {
        show_message(this, QStringLiteral("연결된 프로그램이 없습니다."));
        return;
    }
    m_lastOpened = target;
}

void RecordEditor::openStoredLink(const QString &link)
{
    QString why;
    // The link goes through openable_target like a file. enter_program_folder runs before the
    // open.
    const QString target = openable_target(link, &why);
    if (target.isEmpty()) {
        show_message(this, why.isEmpty() ? QStringLiteral("열 수 없는 주소입니다.\n%1").arg(link) : why, {},
                     QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    enter_program_folder();
    if (!open_attachment_target(target, true)) {
        show_message(this, QStringLiteral("연결된 프로그램이 없습니다."));
        return;
    }
    m_lastOpened = target;
}

void RecordEditor::bcmdPicdeleteClick()
{
    // Deleting needs a current row, delete rights and detail write rights.
    if (!m_fqrPic->isOpen() || m_fqrPic->isEmpty() || m_fqrPic->currentRow() < 0
        || session_user().DELETEOK != 1 || !detailsWritable())
        return;
    // Only a file under the photo or the document folder may go with its row.
    const QString picname = m_fqrPic->text(QStringLiteral("PICNAME"));
    // removable_source yields a file only when it lies under the photo or the document folder. Its
    // identity is taken before the dialog, so a file swapped in under that name meanwhile is left
    // alone.
    const QString source = removable_source(picname, photoFolder(), docFolder());
    // The file the question names, whatever may take its name meanwhile.
    const FileIdentity sourceId = identity_at(source);
    int ok = 0;
    bool withFile = false;
    {
        CheckDeleteDialog dialog(this);
        // The question names the very file that would go.
        dialog.setSourceFile(source);
        // A file outside those folders that exists is only named as kept.
        if (source.isEmpty() && !picname.trimmed().isEmpty() && QFileInfo::exists(picname))
            dialog.setKeptFile(picname);
        dialog.exec();
        ok = dialog.okFlag();
        withFile = dialog.deleteFile();
    }
    if (ok != 1)
        return;
    if (!m_fqrPic->remove()) {
        show_message(this, m_fqrPic->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    // The row is gone: its file follows, when it is still the one checked
    // and the name still is the file the question named (another file saved
    // under that name while the question was up is not the user's choice).
    if (withFile && !source.isEmpty() && removable_source(picname, photoFolder(), docFolder()) == source) {
        if (!still_names(source, sourceId))
            show_message(this, QStringLiteral("원본 파일이 그 사이에 바뀌어 삭제하지 않았습니다.\n%1").arg(source));
        else if (!remove_if_still(source, sourceId))
            show_message(this, QStringLiteral("원본 파일을 삭제하지 못했습니다.\n%1").arg(source));
    }
    // The preview follows the row the set now stands on.
    showPicture();
}

void RecordEditor::bcmdPicsaveClick()
{
    if (m_fqrPic->isEditing() && !m_fqrPic->post())
        show_message(this, m_fqrPic->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
}

void RecordEditor::sbPhotoPathClick()
{
    QString folder = m_members ? m_members->text(QStringLiteral("PICPATH")) : QString();
    // Falls back to the working photo folder, then to the home folder, whenever a candidate is
    // empty or not a directory.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = dm() ? dm()->settings().working_photo_path : QString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    // The folder opens in Explorer; a failed launch names the folder.
    if (!launch_program(QStringLiteral("EXPLORER.EXE"), QStringList{folder}))
        show_message(this, QStringLiteral("폴더를 열 수 없습니다.\n%1").arg(folder));
}

void RecordEditor::sbPhotoPathOptionClick()
{
    // Stores the chosen folder in PICPATH and posts the member row at once.
    if (!memberWritable() || m_members->currentRow() < 0)
        return;
    MemberFolderDialog dialog(this);
    dialog.labPicpath()->setText(m_members->text(QStringLiteral("PICPATH")));
    dialog.exec();
    if (dialog.okFlag() != 1)
        return;
    if (!set_field_text(m_members, QStringLiteral("PICPATH"), dialog.folder()) || !m_members->post())
        show_message(this, m_members->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
}

// ---------------------------------------------------------------- outside callers

int open_member_editor(QWidget *owner, const QString &memberOid)
{
    // Opens a modal editor on the one member with the given OID, in its own record set with the
    // member row rules and the user's update options. It returns -1 with no module, when the row
    // cannot be read, or while another editor is registered as open; otherwise it returns the
    // editor's changed flag.
    DataModule *module = dm();
    if (!module)
        return -1;
    RecordSet members(module->db());
    members.setTable(QStringLiteral("addr"));
    members.setKeyColumn(QStringLiteral("ID"));
    MemberRowRules rules(module);
    rules.attach(members);
    set_update_options(&members, session_user());
    if (!members.open(QStringLiteral("SELECT * FROM addr WHERE oid = ? "), {memberOid}) || members.isEmpty())
        return -1;
    members.first();
    if (module->forms().frmEditdata)
        return -1;
    RecordEditor editor(owner);
    editor.setMemberSet(&members);
    // The record set lives on this function's stack, and exec blocks until the editor ends, so the
    // set outlives the editor's use of it.
    editor.exec();
    return editor.changed();
}

void register_member_dialogs()
{
    // The registered opener binds the caller's set. With callPage it switches the detail tabs to
    // the child named tsCti when one exists.
    register_member_editor([](QWidget *owner, RecordSet *members, bool callPage) {
        RecordEditor editor(owner);
        editor.setMemberSet(members);
        if (callPage) {
            if (auto *pages = editor.findChild<QTabWidget *>(QStringLiteral("pcMode")))
                if (QWidget *tsCti = pages->findChild<QWidget *>(QStringLiteral("tsCti")))
                    pages->setCurrentWidget(tsCti);
        }
        editor.exec();
    });
    register_member_search([](QWidget *owner) -> std::optional<QString> {
        MemberSearchDialog dialog(owner);
        // frmSeekdata points at the dialog only while it runs.
        frmSeekdata = &dialog;
        dialog.exec();
        frmSeekdata = nullptr;
        const SearchCondition &result = dialog.condition();
        // An accepted search yields its condition text; a cancelled one yields no value.
        return result.ok ? std::optional<QString>(result.text) : std::nullopt;
    });
}

} // namespace quorvic
