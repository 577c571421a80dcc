/*
 * Builds and runs the call search dialog. The constructor lays out captioned inputs in a grid,
 * with the direction radio group and the buttons beside it. showEvent refills the drop-down lists
 * from the database and resets the fields every time the dialog opens. btnOkClick turns the
 * current inputs into a condition string through build_call_search_condition and sets m_ok before
 * accepting. An event filter on the inputs makes Return move focus onward, reformatting telephone
 * numbers first, and the two date tool buttons open a date picker for their edit.
 */
#include "printing/statistics/call_search_dialog.h"

#include "base/clock.h"
#include "base/phone_text.h"
#include "data/data_module.h"
#include "data/db_helpers.h"
#include "widgets/calendar_dialog.h"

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

namespace {

// Captions are at least 80 pixels wide, with white text on the given colour; colour.name()
// supplies the #rrggbb value for the style sheet.
QLabel *caption(const QString &text, const QColor &colour, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignCenter);
    l->setMinimumWidth(80);
    l->setStyleSheet(QStringLiteral("QLabel { background-color: %1; color: white; padding: 2px 6px; }")
                         .arg(colour.name()));
    return l;
}

QLabel *hint(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: #404080"));
    return l;
}

// These three colours mark the caption groups: the name field, the staff list, and all the other
// inputs.
const QColor kNameColour(210, 145, 23);
const QColor kStaffColour(128, 0, 255);
const QColor kOtherColour(79, 138, 64);

} // namespace

// Installing the dialog as the event filter routes this edit's Return key to eventFilter.
QLineEdit *CallSearchDialog::addEdit(const char *name, int maxLength)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(maxLength);
    e->installEventFilter(this);
    return e;
}

// Typed text is used as the search value but never added to the items. The filter goes on the
// inner line edit because that is where key presses arrive.
QComboBox *CallSearchDialog::addList(const char *name, int maxLength)
{
    auto *c = new QComboBox(this);
    c->setObjectName(QLatin1String(name));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->lineEdit()->setMaxLength(maxLength);
    c->lineEdit()->installEventFilter(this);
    c->setMinimumWidth(160);
    return c;
}

CallSearchDialog::CallSearchDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCtilogSeekdata"));
    setWindowTitle(QStringLiteral("자료찾기"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    m_edName = addEdit("edName", 20);
    m_cbUserlist = addList("cbUserlist", 20);
    m_cbSdmode = addList("cbSdmode", 10);
    m_cbSdgubun = addList("cbSdgubun", 10);
    m_cbSdstep = addList("cbSdstep", 10);
    m_cbSduser = addList("cbSduser", 10);
    m_cbSdyoohung = addList("cbSdyoohung", 30);
    m_cbSdlevel = addList("cbSdlevel", 10);
    m_cbSdpath = addList("cbSdpath", 16);
    m_edTel = addEdit("edTel", 20);
    m_edTel1 = addEdit("edTel1", 20);
    m_edTel2 = addEdit("edTel2", 20);
    m_edSdate = addEdit("edSdate", 10);
    m_edEdate = addEdit("edEdate", 10);
    m_edDoc = addEdit("edDoc", 60);
    m_edMemo = addEdit("edMemo", 60);
    m_cblGubun = addList("cblGubun", 10);

    auto *grid = new QGridLayout;
    int row = 0;
    // row is captured by reference, so each call fills the next grid row. The hint in column 2 is
    // added only when a note is given.
    auto line = [&](const QString &label, const QColor &colour, QWidget *input, const QString &note = {}) {
        grid->addWidget(caption(label, colour, this), row, 0);
        grid->addWidget(input, row, 1);
        if (!note.isEmpty())
            grid->addWidget(hint(note, this), row, 2);
        ++row;
    };
    line(QStringLiteral("상담/조합"), kNameColour, m_edName);
    line(QStringLiteral("상당자"), kStaffColour, m_cbUserlist);
    line(QStringLiteral("상담 방식"), kOtherColour, m_cbSdmode);
    line(QStringLiteral("상담 구분"), kOtherColour, m_cbSdgubun);
    line(QStringLiteral("상담 단계"), kOtherColour, m_cbSdstep);
    line(QStringLiteral("상담 주체"), kOtherColour, m_cbSduser);
    line(QStringLiteral("상담 유형"), kOtherColour, m_cbSdyoohung);
    line(QStringLiteral("상담 수준"), kOtherColour, m_cbSdlevel);
    line(QStringLiteral("상담 경로"), kOtherColour, m_cbSdpath);
    line(QStringLiteral("상대 번호"), kOtherColour, m_edTel, QStringLiteral("수신/ 발신에서 상대방의 전화번호 에서 검색"));
    line(QStringLiteral("회선 번호"), kOtherColour, m_edTel1, QStringLiteral("통화된 회선(번호)에서 검색"));
    line(QStringLiteral("내선 번호"), kOtherColour, m_edTel2, QStringLiteral("수신/발신한 내선 번호"));

    auto *period = new QWidget(this);
    auto *h = new QHBoxLayout(period);
    h->setContentsMargins(0, 0, 0, 0);
    // Each date edit is followed by a tool button tagged 1 or 2. The tag is copied to t so the
    // lambda captures a plain int, which sbBirthdayClick maps back to its edit.
    for (auto [edit, tag, word] : {std::tuple{m_edSdate, 1, QStringLiteral("부터")},
                                   std::tuple{m_edEdate, 2, QStringLiteral("까지")}}) {
        edit->setFixedWidth(90);
        h->addWidget(edit);
        auto *b = new QToolButton(period);
        b->setObjectName(QStringLiteral("sbDate%1").arg(tag));
        b->setProperty("tag", tag);
        b->setText(QStringLiteral("…"));
        const int t = tag;
        connect(b, &QToolButton::clicked, this, [this, t] { sbBirthdayClick(t); });
        h->addWidget(b);
        h->addWidget(new QLabel(word, period));
    }
    h->addStretch();
    line(QStringLiteral("등록일"), kOtherColour, period);
    line(QStringLiteral("주요내용"), kOtherColour, m_edDoc);
    line(QStringLiteral("메모란"), kOtherColour, m_edMemo);
    // This hint spans columns 1 and 2 on its own row, and row++ keeps the numbering of later
    // line() calls in step.
    grid->addWidget(hint(QStringLiteral("메모란에 입력한 내용중 한 단어를 입력합니다."), this), row++, 1, 1, 2);
    line(QStringLiteral("구   분"), kOtherColour, m_cblGubun);

    auto *direction = new QGroupBox(QStringLiteral("통화/상담 구분"), this);
    direction->setObjectName(QStringLiteral("rgSubal"));
    auto *v = new QVBoxLayout(direction);
    m_rgSubal = new QButtonGroup(direction);
    // Button ids equal the indices of call_directions, so checkedId can be used directly as
    // CallSearchInputs::direction.
    for (int i = 0; i < call_directions().size(); ++i) {
        auto *r = new QRadioButton(call_directions().at(i), direction);
        r->setObjectName(QStringLiteral("rgSubal_%1").arg(i));
        m_rgSubal->addButton(r, i);
        v->addWidget(r);
    }
    m_rgSubal->button(0)->setChecked(true);

    auto *ok = new QPushButton(QStringLiteral("검색"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    // With auto-default off, a focused button does not become the dialog's default for Return.
    ok->setAutoDefault(false);
    auto *cancel = new QPushButton(QStringLiteral("취소"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &CallSearchDialog::btnOkClick);
    connect(cancel, &QPushButton::clicked, this, &CallSearchDialog::btnCancelClick);

    auto *side = new QVBoxLayout;
    side->addWidget(direction);
    side->addStretch();
    side->addWidget(ok);
    side->addWidget(cancel);
    auto *top = new QHBoxLayout(this);
    top->addLayout(grid, 1);
    top->addLayout(side);
    // The dialog is held at its layout's size hint, so the user cannot resize it.
    top->setSizeConstraint(QLayout::SetFixedSize);
}

void CallSearchDialog::showEvent(QShowEvent *event)
{
    // m_ok is reset on every show, so an accept from an earlier opening does not carry over.
    m_ok = false;
    FillLists();
    QDialog::showEvent(event);
}

void CallSearchDialog::FillLists()
{
    DataModule *dm = DataModule::instance();
    const QSqlDatabase db = dm ? dm->db() : QSqlDatabase();
    // Each list is set to index 0. A failed load leaves a single empty item, so currentText is
    // empty and adds no search term.
    auto refill = [](QComboBox *list, const QStringList &values) {
        list->clear();
        list->addItems(values);
        list->setCurrentIndex(0);
    };
    QStringList names;
    if (dm && fill_distinct_values(db, QStringLiteral("userinfo"), QStringLiteral("NAME"), names, QString()))
        refill(m_cbUserlist, names);
    else
        refill(m_cbUserlist, {QString()});
    // Numbers 1 to 7 select the category that fill_item_values loads into each list.
    const std::pair<QComboBox *, int> categories[] = {{m_cbSdmode, 1},    {m_cbSdgubun, 2}, {m_cbSdstep, 3},
                                                      {m_cbSduser, 4},    {m_cbSdyoohung, 5}, {m_cbSdlevel, 6},
                                                      {m_cbSdpath, 7}};
    for (const auto &[list, number] : categories) {
        QStringList values;
        if (dm && fill_item_values(db, values, number, QString()))
            refill(list, values);
        else
            refill(list, {QString()});
    }
    // Direction returns to index 0, and the free-text edits are cleared.
    m_rgSubal->button(0)->setChecked(true);
    for (QLineEdit *e : {m_edName, m_edDoc, m_edMemo, m_edTel, m_edTel1, m_edTel2})
        e->clear();
    // Both date edits get today's date in the 10-character yyyy-MM-dd form, so by default the
    // search covers only today.
    const QString today = Clock::today().toString(QStringLiteral("yyyy-MM-dd"));
    m_edSdate->setText(today);
    m_edEdate->setText(today);
}

CallSearchInputs CallSearchDialog::inputs() const
{
    CallSearchInputs in;
    in.name = m_edName->text();
    in.staff = m_cbUserlist->currentText();
    in.sdmode = m_cbSdmode->currentText();
    in.sdgubun = m_cbSdgubun->currentText();
    in.sdstep = m_cbSdstep->currentText();
    in.sduser = m_cbSduser->currentText();
    in.sdyoohung = m_cbSdyoohung->currentText();
    in.sdlevel = m_cbSdlevel->currentText();
    in.sdpath = m_cbSdpath->currentText();
    in.tel = m_edTel->text();
    in.tel1 = m_edTel1->text();
    in.tel2 = m_edTel2->text();
    in.dateFrom = m_edSdate->text();
    in.dateTo = m_edEdate->text();
    in.doc = m_edDoc->text();
    in.memo = m_edMemo->text();
    in.gubun = m_cblGubun->currentText();
    // checkedId is -1 when no button is checked, and qMax turns that into 0, which adds no
    // direction term.
    in.direction = qMax(0, m_rgSubal->checkedId());
    return in;
}

void CallSearchDialog::btnOkClick()
{
    // Without a DataModule, a default QSqlDatabase is passed to the builder.
    const QSqlDatabase db = DataModule::instance() ? DataModule::instance()->db() : QSqlDatabase();
    m_condition = build_call_search_condition(db, inputs());
    // m_ok is set before accept, so a caller reading it after exec returns sees true.
    m_ok = true;
    accept();
}

void CallSearchDialog::btnCancelClick()
{
    m_ok = false;
    reject();
}

void CallSearchDialog::sbBirthdayClick(int tag)
{
    // Tags other than 1 and 2 are ignored.
    QLineEdit *edit = tag == 1 ? m_edSdate : tag == 2 ? m_edEdate : nullptr;
    if (!edit)
        return;
    QString picked;
    // The edit's text is the picker's starting value, and the edit changes only when pick_date
    // reports a pick.
    if (pick_date(this, edit->text(), &picked))
        edit->setText(picked);
}

bool CallSearchDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Returning true consumes the Return or Enter key, so it only moves focus. Every other
        // event goes on to QDialog.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The numbers take the common telephone layout before moving on.
            for (QLineEdit *number : {m_edTel, m_edTel1, m_edTel2}) {
                // Only the number edit that received the key is reformatted.
                if (watched == number)
                    number->setText(format_phone(number->text()).trimmed());
            }
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace quorvic
