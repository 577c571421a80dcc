/*
 * The dialog shown when a typed value already belongs to a member. The caller fills it through
 * setMessage, setSummary, setFurtherMatches and setRowsShown before exec; showEvent then sizes the
 * dialog from the number of further matches and centres it on the owner's window. Each of the
 * three buttons stores a DuplicateChoice and closes, and choice() is read afterwards.
 */
#include "members/windows/duplicate_dialog.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvic {

DuplicateDialog::DuplicateDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmViewManinfo"));
    setWindowTitle(QStringLiteral("중복 자료 확인"));
    // No border icons: the three buttons are the only way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Uses 굴림체 when that family is installed and otherwise the system's fixed-width font, so the
    // further-match lines keep their columns.
    QFont fixed(QStringLiteral("굴림체"));
    fixed.setStyleHint(QFont::TypeWriter);
    if (!QFontDatabase::families().contains(fixed.family()))
        fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSize(9);
    setFont(fixed);
    setFixedWidth(520);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(8, 8, 8, 8);
    m_summaryBox = new QWidget(this);
    auto *g = new QGridLayout(m_summaryBox);
    g->setContentsMargins(0, 0, 0, 0);
    // These object names are also the keys that setSummary looks up in m_values; a renamed entry
    // has to change in both places.
    const QList<QPair<const char *, QString>> rows{
        {"labName", QStringLiteral("이름")},         {"labOffice", QStringLiteral("회사")},
        {"labPhone", QStringLiteral("휴대폰")},      {"labHTel", QStringLiteral("집  전화")},
        {"labOTel1", QStringLiteral("직통전화")},    {"labOTel2", QStringLiteral("대표전화")},
        {"labEmail", QStringLiteral("E-Mail")}};
    int r = 0;
    for (const auto &[name, caption] : rows) {
        g->addWidget(new QLabel(caption, m_summaryBox), r, 0);
        auto *value = new QLabel(m_summaryBox);
        value->setObjectName(QLatin1String(name));
        value->setStyleSheet(QStringLiteral("color: #000080"));
        g->addWidget(value, r, 1);
        // Keyed by object name, so setSummary reaches each value label without a member per field.
        m_values.insert(QLatin1String(name), value);
        ++r;
    }
    g->setColumnStretch(1, 1);
    v->addWidget(m_summaryBox);
    m_labMsg = new QLabel(this);
    m_labMsg->setObjectName(QStringLiteral("labMsg"));
    m_labMsg->setStyleSheet(QStringLiteral("color: #C00000; background: #FFFFE0; padding: 3px"));
    m_labMsg->setWordWrap(true);
    v->addWidget(m_labMsg);
    m_labEtc = new QLabel(this);
    m_labEtc->setObjectName(QStringLiteral("labEtc"));
    v->addWidget(m_labEtc);
    m_lbList = new QListWidget(this);
    m_lbList->setObjectName(QStringLiteral("lbList"));
    m_lbList->setUniformItemSizes(true);
    v->addWidget(m_lbList, 1);
    auto *bar = new QHBoxLayout;
    auto button = [this, bar](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        bar->addWidget(b);
        return b;
    };
    bar->addStretch();
    auto *ok = button("bcmdOk", QStringLiteral("동명2인 입력"));
    auto *moveto = m_bcmdMoveto = button("bcmdMoveto", QStringLiteral("찾아 가기"));
    auto *cancel = button("bcmdCancel", QStringLiteral("자료입력 취소"));
    v->addLayout(bar);
    connect(ok, &QPushButton::clicked, this, &DuplicateDialog::bcmdOkClick);
    connect(moveto, &QPushButton::clicked, this, &DuplicateDialog::bcmdMovetoClick);
    connect(cancel, &QPushButton::clicked, this, &DuplicateDialog::bcmdCancelClick);
}

void DuplicateDialog::setMessage(const QString &text)
{
    m_labMsg->setText(text);
}

void DuplicateDialog::setSummary(const MemberSummary &s)
{
    m_values[QStringLiteral("labName")]->setText(s.NAME);
    m_values[QStringLiteral("labOffice")]->setText(s.OFFICE);
    m_values[QStringLiteral("labPhone")]->setText(s.HPHONE);
    // TEL1, TEL2 and TEL3 go to the home, direct and main phone labels, in that order.
    m_values[QStringLiteral("labHTel")]->setText(s.TEL1);
    m_values[QStringLiteral("labOTel1")]->setText(s.TEL2);
    m_values[QStringLiteral("labOTel2")]->setText(s.TEL3);
    m_values[QStringLiteral("labEmail")]->setText(s.EMAIL);
}

void DuplicateDialog::setRowsShown(bool shown)
{
    m_rowsShown = shown;
    m_summaryBox->setVisible(shown);
    m_bcmdMoveto->setVisible(shown);
    if (!shown) {
        // Hiding the rows also clears the summary and the list, so showEvent then hides the list
        // and takes the shorter height.
        setSummary(MemberSummary());
        setFurtherMatches({});
    }
}

void DuplicateDialog::setFurtherMatches(const QStringList &lines)
{
    m_lbList->clear();
    for (const QString &line : lines) {
        auto *item = new QListWidgetItem(line, m_lbList);
        // Each line is 16 pixels high; with uniform item sizes the list does not measure every
        // line.
        item->setSizeHint(QSize(0, 16));
    }
}

void DuplicateDialog::showEvent(QShowEvent *event)
{
    // Decided at show time, so the setters may be called in any order before exec.
    const int lines = m_lbList->count();
    m_labEtc->setVisible(lines > 0);
    m_lbList->setVisible(lines > 0);
    // Three further matches, for example, show "( 외 3 명 )" and make the dialog 360 pixels high;
    // none hides both widgets and uses 310.
    if (lines > 0)
        m_labEtc->setText(QStringLiteral("( 외 %1 명 )").arg(lines));
    setFixedHeight(lines > 0 ? 360 : 310);
    // Centred on the frame of the owner's top-level window; without a parent the window system
    // places it.
    if (parentWidget()) {
        const QRect owner = parentWidget()->window()->frameGeometry();
        move(owner.center() - QPoint(width() / 2, height() / 2));
    }
    QDialog::showEvent(event);
    // Set after the base show so the focus holds: the keyboard starts on "동명2인 입력".
    findChild<QPushButton *>(QStringLiteral("bcmdOk"))->setFocus();
}

void DuplicateDialog::keyPressEvent(QKeyEvent *event)
{
    // Esc closes with the choice as it stands (cancel the new row).
    QDialog::keyPressEvent(event);
}

void DuplicateDialog::bcmdOkClick()
{
    m_choice = DuplicateKeep;
    accept();
}

void DuplicateDialog::bcmdMovetoClick()
{
    // The button is hidden then, and this check keeps DuplicateGoTo from being returned while no
    // row may be shown.
    if (!m_rowsShown)
        return;
    m_choice = DuplicateGoTo;
    accept();
}

void DuplicateDialog::bcmdCancelClick()
{
    // Only this button and Esc reject; Keep and GoTo both accept, so callers tell those two apart
    // by choice(), not by exec's result.
    m_choice = DuplicateCancel;
    reject();
}

} // namespace quorvic
