/*
 * Provides the postal-code lookup dialog with two tabs, plus a small editor for local address
 * rows. The road-name tab sends the search word and page to a web service, blocks on a local event
 * loop until the reply arrives, and lists the parsed rows. The old-address tab searches a local
 * ZipDatabase and can add, edit or delete rows through PostalCodeEditor, searching again after
 * each change. start() must run before or just after showing: it reads settings, opens the
 * database and runs any initial road search. The chosen row is copied into the dialog's ZipResult,
 * and open_postal_lookup hands it back to the caller while keeping the caller's search word.
 */
#include "members/windows/postal_code_lookup.h"

#include "base/codepage.h"
#include "platform/program_folder.h"
#include "widgets/dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvic {

namespace {

// The warning the row editor shows when zip, province, city/district or dong is blank.
const QString kMissingInput = QStringLiteral("필수 입력사항이 빠져 있습니다.");

QLineEdit *line_edit(QWidget *parent, const char *name, int maxLength)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(maxLength);
    return e;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

// Each column is given as a (header title, pixel width) pair; the table is read-only and selects
// one whole row at a time.
QTableWidget *grid(QWidget *parent, const char *name, const QList<QPair<QString, int>> &columns)
{
    auto *g = new QTableWidget(0, int(columns.size()), parent);
    g->setObjectName(QLatin1String(name));
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(20);
    // The focused row white on green.
    g->setStyleSheet(QStringLiteral("QTableWidget { selection-background-color: rgb(79, 138, 64); "
                                    "selection-color: white; }"));
    QStringList titles;
    for (const auto &c : columns)
        titles << c.first;
    g->setHorizontalHeaderLabels(titles);
    for (int i = 0; i < columns.size(); ++i)
        g->setColumnWidth(i, columns.at(i).second);
    return g;
}

QTableWidgetItem *cell(const QString &text, bool centred = false)
{
    auto *i = new QTableWidgetItem(text);
    if (centred)
        i->setTextAlignment(Qt::AlignCenter);
    return i;
}

} // namespace

// ---------------------------------------------------------------- row editor

PostalCodeEditor::PostalCodeEditor(QWidget *parent) : QDialog(parent)
{
    // Fills the province box from initdosi.dbd in the program's system folder, one trimmed
    // non-empty line per item; if the file cannot be opened the box is simply empty and still
    // editable.
    setObjectName(QStringLiteral("frmZipEdit"));
    setWindowTitle(QStringLiteral("우편코드 수정"));
    auto *form = new QFormLayout(this);
    m_cbDosi = new QComboBox(this);
    m_cbDosi->setObjectName(QStringLiteral("cbDosi"));
    m_cbDosi->setEditable(true);
    m_cbDosi->lineEdit()->setMaxLength(6);
    QFile list(system_path(QStringLiteral("initdosi.dbd")));
    if (list.open(QIODevice::ReadOnly)) {
        const QString text = decode_utf8_or_cp949(list.readAll());
        for (QString line : text.split(QLatin1Char('\n'))) {
            line = line.trimmed();
            if (!line.isEmpty())
                m_cbDosi->addItem(line);
        }
    }
    // Clears the selection and edit text so a new row starts with a blank province rather than the
    // first list item.
    m_cbDosi->setCurrentIndex(-1);
    m_cbDosi->setEditText(QString());
    m_edSigu = line_edit(this, "edSigu", 13);
    m_edDong = line_edit(this, "edDong", 25);
    m_edLi = line_edit(this, "edLi", 36);
    m_edZip = line_edit(this, "edZip", 7);
    m_edDdd = line_edit(this, "edDdd", 4);
    m_edBunji = line_edit(this, "edBunji", 11);
    auto withHint = [this](QWidget *input, const QString &hint) {
        auto *row = new QWidget(this);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(input, 1);
        if (!hint.isEmpty())
            h->addWidget(new QLabel(hint, row));
        return row;
    };
    form->addRow(QStringLiteral("도/광역시"), m_cbDosi);
    form->addRow(QStringLiteral("시 구"), withHint(m_edSigu, QStringLiteral("(예:고양시 일산구)")));
    form->addRow(QStringLiteral("동/읍/면"), withHint(m_edDong, QStringLiteral("(예: 정발동)")));
    form->addRow(QStringLiteral("리"), withHint(m_edLi, QStringLiteral("(예: 정발마을장미아파트,      일산리)")));
    form->addRow(QStringLiteral("우편번호"), m_edZip);
    form->addRow(QStringLiteral("DDD"), m_edDdd);
    form->addRow(QStringLiteral("번지"), withHint(m_edBunji, QStringLiteral("(예: 123~456)")));
    m_cbHit = new QCheckBox(QStringLiteral("자주사용하는 주소입니다. (즐겨찾기로 검색됨) "), this);
    m_cbHit->setObjectName(QStringLiteral("cbHit"));
    form->addRow(m_cbHit);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = button(this, "bcmdOk", QStringLiteral("확인"));
    auto *cancel = button(this, "bcmdCancel", QStringLiteral("취소"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    form->addRow(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { bcmdOkClick(); });
    connect(cancel, &QPushButton::clicked, this, &PostalCodeEditor::bcmdCancelClick);
    // Every input gets the Enter-to-next-field filter; the province box's line edit gets it too,
    // because keys typed into an editable combo box reach that line edit.
    for (QWidget *w : {static_cast<QWidget *>(m_cbDosi), static_cast<QWidget *>(m_edSigu),
                       static_cast<QWidget *>(m_edDong), static_cast<QWidget *>(m_edLi),
                       static_cast<QWidget *>(m_edZip), static_cast<QWidget *>(m_edDdd),
                       static_cast<QWidget *>(m_edBunji)})
        w->installEventFilter(this);
    m_cbDosi->lineEdit()->installEventFilter(this);
}

void PostalCodeEditor::setRow(const OldAddressRow &row)
{
    m_cbDosi->setEditText(row.DOSI);
    m_edSigu->setText(row.SIGU);
    m_edDong->setText(row.DONG);
    // Rows written here keep the kind word in LI already; adding it again
    // would grow the name at every edit.
    const bool addKind = row.APT.size() > 2 && !row.GUBUN.isEmpty() && !row.LI.endsWith(row.GUBUN);
    m_edLi->setText(addKind ? row.LI + row.GUBUN : row.LI);
    m_edZip->setText(row.ZIP);
    m_edDdd->setText(row.DDD);
    m_edBunji->setText(row.BUNJI);
    m_cbHit->setChecked(row.HIT == QLatin1String("*"));
}

OldAddressRow PostalCodeEditor::row() const
{
    OldAddressRow r;
    r.ZIP = m_edZip->text();
    r.DDD = m_edDdd->text();
    r.DOSI = m_cbDosi->currentText();
    r.SIGU = m_edSigu->text();
    r.DONG = m_edDong->text();
    // The single LI field is split back into LI, APT and GUBUN, the reverse of the joining in
    // setRow.
    const BuildingName b = split_building_name(m_edLi->text());
    r.LI = b.LI;
    r.APT = b.APT;
    r.GUBUN = b.GUBUN;
    r.BUNJI = m_edBunji->text();
    // HIT is "*" for a favourite and a single space otherwise, matching the "*" test in setRow.
    r.HIT = m_cbHit->isChecked() ? QStringLiteral("*") : QStringLiteral(" ");
    return r;
}

bool PostalCodeEditor::bcmdOkClick()
{
    // Only zip, province, city/district and dong are required after trimming; LI, DDD and bunji
    // may be blank.
    if (m_edZip->text().trimmed().isEmpty() || m_cbDosi->currentText().trimmed().isEmpty()
        || m_edSigu->text().trimmed().isEmpty() || m_edDong->text().trimmed().isEmpty()) {
        show_message(this, kMissingInput, {}, QMessageBox::Ok, QMessageBox::Warning);
        return false;
    }
    // m_ok is what editOldRow reads through okFlag() after exec returns, so it must be set before
    // accept().
    m_ok = 1;
    accept();
    return true;
}

void PostalCodeEditor::bcmdCancelClick()
{
    m_ok = 0;
    reject();
}

bool PostalCodeEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter moves focus to the next field, so the editor closes only through its buttons.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- lookup

PostalCodeLookup::PostalCodeLookup(QWidget *parent) : QDialog(parent), m_net(std::make_unique<QNetworkAccessManager>())
{
    setObjectName(QStringLiteral("frmGetZip"));
    setWindowTitle(QStringLiteral("우편번호 관리"));
    // m_net is owned by a unique_ptr rather than a Qt parent and is destroyed with the dialog.
    resize(800, 520);
    m_result.clear();
    auto *v = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pcZip"));
    v->addWidget(m_pages);

    // Road-name page.
    m_tsRo = new QWidget;
    m_tsRo->setObjectName(QStringLiteral("tsRo"));
    auto *ro = new QVBoxLayout(m_tsRo);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("검색어"), m_tsRo));
    m_edDongseek_ro = line_edit(m_tsRo, "edDongseek_ro", 30);
    searchRow->addWidget(m_edDongseek_ro, 1);
    auto *seek = button(m_tsRo, "sbSeek_ro", QStringLiteral("검색"));
    searchRow->addWidget(seek);
    searchRow->addWidget(new QLabel(QStringLiteral("결과"), m_tsRo));
    m_cbResult_max = new QComboBox(m_tsRo);
    m_cbResult_max->setObjectName(QStringLiteral("cbResult_max"));
    m_cbResult_max->addItems({QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30"), QStringLiteral("40"),
                              QStringLiteral("50")});
    // Index 4 selects "50" rows per page; this text goes straight into the road search request.
    m_cbResult_max->setCurrentIndex(4);
    searchRow->addWidget(m_cbResult_max);
    ro->addLayout(searchRow);
    auto *help = new QLabel(
        QStringLiteral("검색방법 : 도로명(~로.~길) + 건물번호,    읍면동 + 번지,    건물명"), m_tsRo);
    help->setObjectName(QStringLiteral("labHelp_ro"));
    help->setStyleSheet(QStringLiteral("color: #000080"));
    ro->addWidget(help);
    m_rdgZip_ro = grid(m_tsRo, "rdgZip_ro",
                       {{QStringLiteral("우편번호"), 52}, {QStringLiteral("도로명 주소"), 354},
                        {QStringLiteral("지번 주소 (읍/면/동)"), 346}, {QStringLiteral("구분"), 60}});
    // Column 3 holds the building name from each road row and is kept hidden.
    m_rdgZip_ro->setColumnHidden(3, true);
    ro->addWidget(m_rdgZip_ro, 1);
    m_labRoadError = new QLabel(m_tsRo);
    m_labRoadError->setObjectName(QStringLiteral("labRoadError"));
    m_labRoadError->setStyleSheet(QStringLiteral("color: #c00000"));
    m_labRoadError->setWordWrap(true);
    m_labRoadError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_labRoadError->hide();
    ro->addWidget(m_labRoadError);
    auto *roButtons = new QHBoxLayout;
    auto *start = button(m_tsRo, "sbStart", QStringLiteral("◀ 처음"));
    auto *next = button(m_tsRo, "sbNext", QStringLiteral("다음 ▶"));
    m_labPage = new QLabel(QStringLiteral("1"), m_tsRo);
    m_labPage->setObjectName(QStringLiteral("labPage"));
    m_labPage->setMinimumWidth(30);
    m_labPage->setAlignment(Qt::AlignCenter);
    roButtons->addWidget(start);
    roButtons->addWidget(m_labPage);
    roButtons->addWidget(next);
    roButtons->addStretch();
    auto *choiceRo = button(m_tsRo, "bcmdChoice_ro", QStringLiteral("선택"));
    auto *exitRo = button(m_tsRo, "bcmdExit_ro", QStringLiteral("취소"));
    roButtons->addWidget(choiceRo);
    roButtons->addWidget(exitRo);
    ro->addLayout(roButtons);
    m_pages->addTab(m_tsRo, QStringLiteral("도로명 주소"));

    // Old-address page.
    m_tsDong = new QWidget;
    m_tsDong->setObjectName(QStringLiteral("tsDong"));
    auto *dong = new QVBoxLayout(m_tsDong);
    auto *dongRow = new QHBoxLayout;
    dongRow->addWidget(new QLabel(QStringLiteral("검색어"), m_tsDong));
    m_edDongseek_dong = line_edit(m_tsDong, "edDongseek_dong", 30);
    dongRow->addWidget(m_edDongseek_dong, 1);
    dongRow->addWidget(new QLabel(QStringLiteral("예) 동/읍/면"), m_tsDong));
    m_cbHit = new QCheckBox(QStringLiteral("자주 사용하는 주소"), m_tsDong);
    m_cbHit->setObjectName(QStringLiteral("cbHit"));
    dongRow->addWidget(m_cbHit);
    dong->addLayout(dongRow);
    m_rdgZip = grid(m_tsDong, "rdgZip",
                    {{QStringLiteral("우편번호"), 63}, {QStringLiteral("주    소"), 549}, {QStringLiteral("번지"), 126},
                     {QStringLiteral("*"), 24}});
    dong->addWidget(m_rdgZip, 1);
    auto *dongButtons = new QHBoxLayout;
    auto *append = button(m_tsDong, "bcmdAppend", QStringLiteral("추가"));
    auto *edit = button(m_tsDong, "bcmdEdit", QStringLiteral("편집"));
    auto *del = button(m_tsDong, "bcmdDelete", QStringLiteral("삭제"));
    auto *choice = button(m_tsDong, "bcmdChoice", QStringLiteral("선택"));
    auto *exit = button(m_tsDong, "bcmdExit", QStringLiteral("취소"));
    for (QPushButton *b : {append, edit, del})
        dongButtons->addWidget(b);
    dongButtons->addStretch();
    dongButtons->addWidget(choice);
    dongButtons->addWidget(exit);
    dong->addLayout(dongButtons);
    m_pages->addTab(m_tsDong, QStringLiteral("(구) 주소"));

    connect(seek, &QPushButton::clicked, this, &PostalCodeLookup::sbSeek_roClick);
    connect(start, &QPushButton::clicked, this, &PostalCodeLookup::sbStartClick);
    connect(next, &QPushButton::clicked, this, &PostalCodeLookup::sbNextClick);
    // Changing the page size restarts the search at page 1; sbStartClick ignores it until start()
    // has run.
    connect(m_cbResult_max, &QComboBox::currentIndexChanged, this, [this] { sbStartClick(); });
    connect(choiceRo, &QPushButton::clicked, this, &PostalCodeLookup::bcmdChoiceClick);
    connect(choice, &QPushButton::clicked, this, &PostalCodeLookup::bcmdChoiceClick);
    connect(exitRo, &QPushButton::clicked, this, &QDialog::reject);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(append, &QPushButton::clicked, this, &PostalCodeLookup::bcmdAppendClick);
    connect(edit, &QPushButton::clicked, this, &PostalCodeLookup::bcmdEditClick);
    connect(del, &QPushButton::clicked, this, &PostalCodeLookup::bcmdDeleteClick);
    // Toggling "frequent addresses" reruns the old-address search at once with the current word.
    connect(m_cbHit, &QCheckBox::clicked, this, [this] { searchOldAddress(m_edDongseek_dong->text()); });
    connect(m_edDongseek_dong, &QLineEdit::textEdited, this, [this] { m_labPage->setText(QStringLiteral("*")); });
    connect(m_rdgZip_ro, &QTableWidget::cellDoubleClicked, this, [this] { bcmdChoiceClick(); });
    connect(m_rdgZip, &QTableWidget::cellDoubleClicked, this, [this] { bcmdChoiceClick(); });
    // Both search edits and both grids need the filter for Enter-to-search and type-to-choose.
    for (QObject *o : {static_cast<QObject *>(m_edDongseek_ro), static_cast<QObject *>(m_edDongseek_dong),
                       static_cast<QObject *>(m_rdgZip_ro), static_cast<QObject *>(m_rdgZip)})
        o->installEventFilter(this);
    m_pages->setCurrentWidget(m_tsRo);
}

PostalCodeLookup::~PostalCodeLookup() = default;

bool PostalCodeLookup::start()
{
    // Runs only once per dialog, whether called by the opener or queued from showEvent.
    if (m_shown)
        return true;
    m_shown = true;
    m_result.ok = 0;
    m_settings = read_postal_settings();
    // The old-address page works only with the local file; the road-name
    // page does without it.
    m_db.open(ZipDatabase::defaultPath(), m_settings.zipdbPassword);
    m_edDongseek_dong->clear();
    m_edDongseek_ro->setText(m_result.seek);
    // With no initial word the road grid is just emptied and no request is sent.
    if (m_result.seek.trimmed().isEmpty()) {
        showRoadRows();
        return true;
    }
    m_page = 1;
    // Before the window shows: a failure is said on the road page only, and
    // the window opens for the old-address page.
    return runRoadSearch(m_result.seek, m_page, false);
}

void PostalCodeLookup::showEvent(QShowEvent *event)
{
    // The call is queued so start() runs after the window has finished showing; when
    // open_postal_lookup already called start(), m_shown is true and nothing is queued.
    QDialog::showEvent(event);
    // Shown without the opener: the search still runs, and a failure only
    // leaves its message.
    if (!m_shown)
        QMetaObject::invokeMethod(this, [this] { start(); }, Qt::QueuedConnection);
}

void PostalCodeLookup::done(int result)
{
    // accept() and reject() both end here, so the local database is closed on every way out.
    m_db.close();
    QDialog::done(result);
}

bool PostalCodeLookup::searchRoadAddress(const QString &word, int page)
{
    return runRoadSearch(word, page, true);
}

// Blocks until the service answers; withMessage chooses whether a failure also raises a message
// box or only shows in the error label.
bool PostalCodeLookup::runRoadSearch(const QString &word, int page, bool withMessage)
{
    m_roadRows.clear();
    m_labPage->setText(QString::number(page));
    m_lastRequest = road_search_url(m_settings, word, m_cbResult_max->currentText(), page);
    QNetworkRequest request(m_lastRequest);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(m_settings.timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_net->get(request);
    // The window waits for the answer; nothing else can be done in it meanwhile.
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // If the reply is already finished, its finished signal has already fired and the loop would
    // never quit, so exec is skipped.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    QString error;
    bool ok = false;
    if (reply->error() != QNetworkReply::NoError) {
        // With no HTTP status, for example on a timeout, the attribute converts to 0.
        error = road_error_text(reply->errorString(),
                                reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                                m_lastRequest, m_settings);
    } else {
        const auto rows = parse_road_reply(reply->readAll(), &error);
        if (rows) {
            m_roadRows = *rows;
            ok = true;
        }
    }
    reply->deleteLater();
    // The grid is redrawn even on failure, so a failed search leaves it empty rather than showing
    // stale rows.
    showRoadRows();
    m_labRoadError->setText(error);
    m_labRoadError->setVisible(!ok);
    if (!ok) {
        if (withMessage)
            show_message(this, error, {}, QMessageBox::Ok, QMessageBox::Warning);
        m_edDongseek_ro->setFocus();
        return false;
    }
    // Focus is set only when visible; during the call from start() the window is not yet shown.
    if (isVisible()) {
        if (m_roadRows.isEmpty())
            m_edDongseek_ro->setFocus();
        else
            m_rdgZip_ro->setFocus();
    }
    return true;
}

void PostalCodeLookup::showRoadRows()
{
    // Setting the count to 0 first deletes the old items before the grid is resized for the new
    // rows.
    m_rdgZip_ro->setRowCount(0);
    m_rdgZip_ro->setRowCount(int(m_roadRows.size()));
    for (int r = 0; r < m_roadRows.size(); ++r) {
        const RoadAddressRow &row = m_roadRows.at(r);
        m_rdgZip_ro->setItem(r, 0, cell(row.ZIPCODE, true));
        m_rdgZip_ro->setItem(r, 1, cell(row.NEWADDRESS));
        m_rdgZip_ro->setItem(r, 2, cell(row.OLDADDRESS));
        m_rdgZip_ro->setItem(r, 3, cell(row.APT));
    }
    if (!m_roadRows.isEmpty())
        m_rdgZip_ro->setCurrentCell(0, 0);
}

void PostalCodeLookup::sbSeek_roClick()
{
    const QString word = m_edDongseek_ro->text();
    // A blank word empties the grid without contacting the service.
    if (word.trimmed().isEmpty()) {
        m_roadRows.clear();
        showRoadRows();
        return;
    }
    m_page = 1;
    searchRoadAddress(word, m_page);
}

void PostalCodeLookup::sbStartClick()
{
    if (!m_shown)
        return;
    m_page = 1;
    if (!m_edDongseek_ro->text().trimmed().isEmpty())
        searchRoadAddress(m_edDongseek_ro->text(), m_page);
}

void PostalCodeLookup::sbNextClick()
{
    if (m_edDongseek_ro->text().trimmed().isEmpty())
        return;
    // Paging has no upper bound: from page 2 Next asks for page 3 even if page 2 was already
    // short.
    ++m_page;
    searchRoadAddress(m_edDongseek_ro->text(), m_page);
}

bool PostalCodeLookup::searchOldAddress(const QString &word)
{
    m_oldRows.clear();
    // The second argument limits the search to rows marked as favourites.
    const auto rows = m_db.search(word, m_cbHit->isChecked());
    if (rows)
        m_oldRows = *rows;
    showOldRows();
    // On failure the grid is already empty when the database error is shown.
    if (!rows) {
        show_message(this, m_db.lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
        return false;
    }
    return true;
}

void PostalCodeLookup::showOldRows()
{
    m_rdgZip->setRowCount(0);
    m_rdgZip->setRowCount(int(m_oldRows.size()));
    for (int r = 0; r < m_oldRows.size(); ++r) {
        const OldAddressRow &row = m_oldRows.at(r);
        m_rdgZip->setItem(r, 0, cell(row.ZIP));
        m_rdgZip->setItem(r, 1, cell(row.addr()));
        m_rdgZip->setItem(r, 2, cell(row.BUNJI));
        m_rdgZip->setItem(r, 3, cell(row.HIT, true));
    }
    if (!m_oldRows.isEmpty())
        m_rdgZip->setCurrentCell(0, 0);
}

// Returns -1 when no row is current or the grid's row is not in m_roadRows, so callers can index
// the list without another check.
int PostalCodeLookup::currentRoadRow() const
{
    const int r = m_rdgZip_ro->currentRow();
    return r >= 0 && r < m_roadRows.size() ? r : -1;
}

int PostalCodeLookup::currentOldRow() const
{
    const int r = m_rdgZip->currentRow();
    return r >= 0 && r < m_oldRows.size() ? r : -1;
}

void PostalCodeLookup::bcmdChoiceClick()
{
    // The open tab decides which list the chosen row comes from; with no current row nothing is
    // taken and the dialog stays open.
    if (m_pages->currentWidget() == m_tsRo) {
        const int r = currentRoadRow();
        if (r < 0)
            return;
        take_road_address(m_roadRows.at(r), m_result);
    } else {
        const int r = currentOldRow();
        if (r < 0)
            return;
        take_old_address(m_oldRows.at(r), m_result);
    }
    m_result.ok = 1;
    accept();
}

void PostalCodeLookup::editOldRow(bool append)
{
    const int current = currentOldRow();
    if (!append && current < 0)
        return;
    // For append the editor starts blank and the row is inserted; for edit it is filled from the
    // current row, and update gets both the old and the new row.
    PostalCodeEditor editor(this);
    if (!append)
        editor.setRow(m_oldRows.at(current));
    editor.exec();
    // A cancelled editor leaves okFlag 0 and changes nothing.
    if (editor.okFlag() != 1)
        return;
    const OldAddressRow row = editor.row();
    const bool ok = append ? m_db.insert(row) : m_db.update(m_oldRows.at(current), row);
    if (!ok) {
        show_message(this, m_db.lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    // Searching again makes the grid show the database as it now is, including the inserted or
    // edited row.
    searchOldAddress(m_edDongseek_dong->text());
}

void PostalCodeLookup::bcmdAppendClick()
{
    editOldRow(true);
}

void PostalCodeLookup::bcmdEditClick()
{
    editOldRow(false);
}

void PostalCodeLookup::bcmdDeleteClick()
{
    const int current = currentOldRow();
    if (current < 0)
        return;
    // The current row is removed at once, with no confirmation prompt, and the grid is refreshed
    // from the database.
    if (!m_db.remove(m_oldRows.at(current))) {
        show_message(this, m_db.lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    searchOldAddress(m_edDongseek_dong->text());
}

bool PostalCodeLookup::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (watched == m_edDongseek_ro && enter) {
            // Enter in the road search edit behaves like the search button and restarts at page 1.
            sbSeek_roClick();
            return true;
        }
        if (watched == m_edDongseek_dong && enter) {
            searchOldAddress(m_edDongseek_dong->text());
            return true;
        }
        // A character typed in either grid chooses the row.
        if ((watched == m_rdgZip_ro || watched == m_rdgZip)
            && (enter || (!key->text().isEmpty() && key->text().at(0).isPrint()))) {
            bcmdChoiceClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

int open_postal_lookup(QWidget *owner, ZipResult &result)
{
    PostalCodeLookup dialog(owner);
    // The caller's word is cut by cp949_left to 40 before it seeds the road search edit.
    dialog.result().seek = cp949_left(result.seek, 40);
    // The search for the caller's word runs before the window opens; when
    // the service fails the window opens all the same, saying so on its
    // road page, for the old-address page.
    dialog.start();
    dialog.exec();
    const ZipResult &chosen = dialog.result();
    if (chosen.ok == 1) {
        const QString seek = result.seek;
        // The whole chosen result replaces the caller's, but the caller's original search word is
        // put back.
        result = chosen;
        result.seek = seek;
    }
    // ok is copied even on cancel, so the caller always sees 1 for a choice and 0 otherwise, as
    // start() reset it.
    result.ok = chosen.ok;
    return chosen.ok;
}

} // namespace quorvic
