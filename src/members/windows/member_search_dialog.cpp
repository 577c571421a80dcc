/*
 * Builds and runs the member search form, which gathers name, office, phone, address, date-range,
 * memo, mark and sex criteria and turns them into a SearchCondition without querying anything
 * itself. The constructor lays out the inputs. Each showing resets the condition and reloads the
 * district list. The OK button reads every input through inputs(), has build_search_condition
 * write the condition text, and accepts only when that succeeds. Enter moves focus between inputs
 * instead of closing the dialog. The calendar buttons map a numeric tag to one of the six date
 * edits.
 */
#include "members/windows/member_search_dialog.h"

#include "data/data_module.h"
#include "data/db_helpers.h"
#include "widgets/calendar_dialog.h"
#include "widgets/dialogs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvic {

// Set elsewhere while the member list uses this dialog; the destructor resets it to null so it
// never outlives the dialog.
MemberSearchDialog *frmSeekdata = nullptr;

namespace {

// Makes the small coloured note label shown beside or under an input.
QLabel *hint(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: #404080"));
    return l;
}

} // namespace

// Every plain input goes through here so it gets an object name, a length limit and this dialog's
// Enter-to-next-field filter.
QLineEdit *MemberSearchDialog::addEdit(const char *name, int maxLength)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(maxLength);
    e->installEventFilter(this);
    return e;
}

MemberSearchDialog::MemberSearchDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSeekdata"));
    setWindowTitle(QStringLiteral("자료찾기"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    m_edName = addEdit("edName", 20);
    m_edOffice = addEdit("edOffice", 26);
    m_edBranch = addEdit("edBranch", 20);
    m_edDuty = addEdit("edDuty", 20);
    m_cbGu = new QComboBox(this);
    m_cbGu->setObjectName(QStringLiteral("cbGu"));
    // The district box is editable, so a district not in the loaded list can still be typed; its
    // line edit takes the same 20-character limit as the other text fields.
    m_cbGu->setEditable(true);
    m_cbGu->lineEdit()->setMaxLength(20);
    m_cbGu->installEventFilter(this);
    m_edTel = addEdit("edTel", 4);
    m_edEmail = addEdit("edEmail", 40);
    m_edDong = addEdit("edDong", 20);
    m_edZip = addEdit("edZip", 7);
    m_edBirthdays = addEdit("edBirthdays", 10);
    m_edBirthdaye = addEdit("edBirthdaye", 10);
    m_edWdates = addEdit("edWdates", 10);
    m_edWdatee = addEdit("edWdatee", 10);
    m_edEdates = addEdit("edEdates", 10);
    m_edEdatee = addEdit("edEdatee", 10);
    m_edMemo = addEdit("edMemo", 20);

    auto *grid = new QGridLayout;
    int row = 0;
    // Each call fills one grid row (label, input, optional note in column 2) and advances the
    // shared row counter, so the order of calls below is the on-screen order.
    auto line = [&](const QString &label, QWidget *input, const QString &note = {}) {
        grid->addWidget(new QLabel(label, this), row, 0);
        grid->addWidget(input, row, 1);
        if (!note.isEmpty())
            grid->addWidget(hint(note, this), row, 2);
        ++row;
    };
    line(QStringLiteral("이  름"), m_edName);
    line(QStringLiteral("소  속"), m_edOffice);
    line(QStringLiteral("부  서"), m_edBranch);
    line(QStringLiteral("직 책"), m_edDuty);
    line(QStringLiteral("소재지 (구)"), m_cbGu);
    line(QStringLiteral("전  화"), m_edTel, QStringLiteral("끝에서 4자리만 입력합니다"));
    // A full-width note on its own row under the phone field; row++ is done by hand because it
    // bypasses line().
    grid->addWidget(hint(QStringLiteral("휴대폰, 집전화,회사전화,팩스번호 모두에서 검색합니다."), this), row++, 1, 1, 2);
    line(QStringLiteral("E-mail"), m_edEmail);
    line(QStringLiteral("주  소"), m_edDong, QStringLiteral("지역을 검색합니다."));
    line(QStringLiteral("우편번호"), m_edZip, QStringLiteral("(000-000) 지역을 검색합니다."));
    // Puts a "from" and "to" date edit, each with a calendar button and a suffix word, in one row;
    // days only switches the suffix wording for the birthday row.
    auto range = [&](const QString &label, QLineEdit *from, int fromTag, QLineEdit *to, int toTag, bool days) {
        auto *box = new QWidget(this);
        auto *h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        for (auto [edit, tag, word] : {std::tuple{from, fromTag, days ? QStringLiteral("일 부터") : QStringLiteral("부터")},
                                       std::tuple{to, toTag, days ? QStringLiteral("일 까지") : QStringLiteral("까지")}}) {
            edit->setFixedWidth(90);
            h->addWidget(edit);
            auto *b = new QToolButton(box);
            b->setObjectName(QStringLiteral("sbDate%1").arg(tag));
            b->setProperty("tag", tag);
            b->setText(QStringLiteral("…"));
            // C++17 lambdas cannot capture a structured binding, so the tag is copied into a plain
            // variable first.
            const int t = tag;
            connect(b, &QToolButton::clicked, this, [this, t] { sbBirthdayClick(t); });
            h->addWidget(b);
            h->addWidget(new QLabel(word, box));
        }
        h->addStretch();
        line(label, box);
    };
    // Tags 1/2, 5/6 and 7/8 must match the cases in dateEdit, or the calendar button does nothing.
    range(QStringLiteral("생  일"), m_edBirthdays, 1, m_edBirthdaye, 2, true);
    range(QStringLiteral("등록일"), m_edWdates, 5, m_edWdatee, 6, false);
    range(QStringLiteral("수정일"), m_edEdates, 7, m_edEdatee, 8, false);
    line(QStringLiteral("메모란"), m_edMemo);
    grid->addWidget(hint(QStringLiteral("메모란에 입력한 내용중 한 단어를 입력합니다."), this), row++, 1, 1, 2);

    // Creates a titled box of radio buttons whose ids equal their list index and checks the first,
    // so a default choice exists from the start.
    auto radioGroup = [this](const char *name, const QString &title, const QStringList &items, QButtonGroup **group) {
        auto *box = new QGroupBox(title, this);
        box->setObjectName(QLatin1String(name));
        auto *v = new QVBoxLayout(box);
        *group = new QButtonGroup(box);
        for (int i = 0; i < items.size(); ++i) {
            auto *r = new QRadioButton(items.at(i), box);
            r->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i));
            (*group)->addButton(r, i);
            v->addWidget(r);
        }
        (*group)->button(0)->setChecked(true);
        return box;
    };
    auto *side = new QVBoxLayout;
    side->addWidget(radioGroup("rgMask", QStringLiteral(" ☞ "),
                               {QStringLiteral("모든 자료"), QStringLiteral("☞ 표시된 자료만 검색"),
                                QStringLiteral("☞ 표시된 자료 제외")},
                               &m_rgMask));
    side->addWidget(radioGroup("rgSex", QStringLiteral("성별"),
                               {QStringLiteral("모두"), QStringLiteral("남"), QStringLiteral("여")}, &m_rgSex));
    side->addStretch();
    auto *ok = new QPushButton(QStringLiteral("검색"), this);
    ok->setObjectName(QStringLiteral("bcmdOk"));
    // Auto-default is off on both buttons so Enter, which the filter turns into a focus move,
    // never presses Search or Cancel.
    ok->setAutoDefault(false);
    auto *cancel = new QPushButton(QStringLiteral("취소"), this);
    cancel->setObjectName(QStringLiteral("bcmdCancel"));
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &MemberSearchDialog::btnOkClick);
    connect(cancel, &QPushButton::clicked, this, &MemberSearchDialog::btnCancelClick);
    side->addWidget(ok);
    side->addWidget(cancel);

    auto *top = new QHBoxLayout(this);
    top->addLayout(grid, 1);
    top->addLayout(side);
}

MemberSearchDialog::~MemberSearchDialog()
{
    if (frmSeekdata == this)
        frmSeekdata = nullptr;
}

void MemberSearchDialog::showEvent(QShowEvent *event)
{
    // Clearing ok on every showing keeps a condition accepted earlier from being taken as the
    // answer to this showing.
    m_condition.ok = false;
    if (DataModule *dm = DataModule::instance()) {
        QFont f = font();
        if (!dm->settings().FONT_NAME.isEmpty())
            f.setFamily(dm->settings().FONT_NAME);
        f.setPointSize(9);
        setFont(f);
        QStringList districts;
        // The combo is refilled only when the list loads; the typed text is saved and restored
        // because clear() would otherwise wipe it.
        if (fill_item_values(dm->db(), districts, 24, QString())) {
            const QString typed = m_cbGu->currentText();
            m_cbGu->clear();
            m_cbGu->addItems(districts);
            m_cbGu->setCurrentText(typed);
        }
    }
    QDialog::showEvent(event);
}

bool MemberSearchDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Return and Enter are consumed and move focus to the next input, so the dialog closes
        // only through its buttons.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QLineEdit *MemberSearchDialog::dateEdit(int tag) const
{
    switch (tag) {
    case 1: return m_edBirthdays;
    case 2: return m_edBirthdaye;
    case 5: return m_edWdates;
    case 6: return m_edWdatee;
    case 7: return m_edEdates;
    case 8: return m_edEdatee;
    default: return nullptr;
    }
}

// Opens the calendar seeded with the edit's current text and writes the date back only when one is
// picked; an unknown tag returns at once.
void MemberSearchDialog::sbBirthdayClick(int tag)
{
    QLineEdit *edit = dateEdit(tag);
    if (!edit)
        return;
    QString picked;
    if (pick_date(this, edit->text(), &picked))
        edit->setText(picked);
}

MemberSearchInputs MemberSearchDialog::inputs() const
{
    MemberSearchInputs in;
    in.name = m_edName->text();
    in.office = m_edOffice->text();
    in.branch = m_edBranch->text();
    in.duty = m_edDuty->text();
    in.district = m_cbGu->currentText();
    in.tel = m_edTel->text();
    in.email = m_edEmail->text();
    in.dong = m_edDong->text();
    in.zip = m_edZip->text();
    in.birthFrom = m_edBirthdays->text();
    in.birthTo = m_edBirthdaye->text();
    in.wdateFrom = m_edWdates->text();
    in.wdateTo = m_edWdatee->text();
    in.edateFrom = m_edEdates->text();
    in.edateTo = m_edEdatee->text();
    in.memo = m_edMemo->text();
    // checkedId() is -1 when no button is checked; qMax turns that into 0, the "all" choice, so
    // mask and sex always fall in 0..2.
    in.mask = qMax(0, m_rgMask->checkedId());
    in.sex = qMax(0, m_rgSex->checkedId());
    return in;
}

void MemberSearchDialog::btnOkClick()
{
    MemberSearchInputs in = inputs();
    // Without a data module an empty QSqlDatabase is passed to build_search_condition.
    const QSqlDatabase db = DataModule::instance() ? DataModule::instance()->db() : QSqlDatabase();
    const bool built = build_search_condition(db, in, &m_condition.text);
    // The condition text and the earlier false ok flag stay as they are when building fails, and
    // the dialog stays open.
    if (!built) {
        show_message(this, QStringLiteral("날짜(생일/출생일)에 오류가 있습니다. 확인해 주세요!"));
        return;
    }
    // The birthday range in `in` is copied back to its edits after the condition is built.
    m_edBirthdays->setText(in.birthFrom);
    m_edBirthdaye->setText(in.birthTo);
    m_condition.ok = true;
    accept();
}

void MemberSearchDialog::btnCancelClick()
{
    m_condition.ok = false;
    reject();
}

} // namespace quorvic
