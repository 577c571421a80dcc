/*
 * Builds the small widgets that the record windows' search bars and entry panels are made of:
 * buttons, search lists, field-bound edit boxes and lists, clickable captions, period inputs with
 * a calendar button, and icons found through system_path. Each maker creates the widget under the
 * given parent, gives it the object name passed in and returns it, so the parent owns it. The
 * period input's button is wired to pick_period_date, which writes a date back into that same
 * input. apply_column_widths copies the grid model's column widths onto the view.
 */
#include "organisation/windows/entry_widgets.h"

#include "platform/program_folder.h"
#include "widgets/calendar_dialog.h"
#include "widgets/data_grid.h"
#include "widgets/field_editors.h"
#include "widgets/grid_model.h"

#include <QComboBox>
#include <QFile>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace quorvic {

QPushButton *make_button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // Without auto-default the button never becomes the default when it gets the focus, so Enter
    // in a nearby input doesn't press it.
    b->setAutoDefault(false);
    return b;
}

QComboBox *search_combo(QWidget *parent, const char *name, int minimumWidth)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    // Editable so any text can be typed as a search; NoInsert keeps Enter from adding that text to
    // the list as a new item.
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->lineEdit()->setMaxLength(20);
    c->setMinimumWidth(minimumWidth);
    return c;
}

FieldComboBox *edit_combo(QWidget *parent, const char *name, const char *field, RecordSet *rs, int maxLength)
{
    auto *c = new FieldComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->bind(rs, QString::fromLatin1(field));
    // The check covers a combo that has no line edit (one not editable); such a combo gets no
    // length limit.
    if (c->lineEdit())
        c->lineEdit()->setMaxLength(maxLength);
    return c;
}

FieldLineEdit *edit_box(QWidget *parent, const char *name, const char *field, RecordSet *rs, int maxLength)
{
    auto *e = new FieldLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->bind(rs, QString::fromLatin1(field));
    e->setMaxLength(maxLength);
    return e;
}

QIcon system_picture(const QString &file)
{
    const QString path = system_path(file);
    // A missing file gives a null icon, so the widget shows no picture instead of a broken one.
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

ActionLabel::ActionLabel(const QString &text, const char *name, QWidget *parent, std::function<void()> action)
    : QLabel(text, parent), m_action(std::move(action))
{
    setObjectName(QLatin1String(name));
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("color: #000080;"));
}

void ActionLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // The base handler runs first, then the action on any release the label receives, with no
    // check of which mouse button it was.
    QLabel::mouseReleaseEvent(event);
    if (m_action)
        m_action();
}

PeriodInput make_period_input(QWidget *parent, const char *editName, const char *buttonName)
{
    PeriodInput p;
    p.edit = new QLineEdit(parent);
    p.edit->setObjectName(QLatin1String(editName));
    // Ten characters hold one yyyy-MM-dd date.
    p.edit->setMaxLength(10);
    p.edit->setFixedWidth(86);
    p.button = new QToolButton(parent);
    p.button->setObjectName(QLatin1String(buttonName));
    p.button->setText(QStringLiteral("…"));
    // NoFocus keeps Tab moving from input to input without stopping on the button.
    p.button->setFocusPolicy(Qt::NoFocus);
    QLineEdit *edit = p.edit;
    // The edit is the connection's context object, so the connection is dropped when the edit is
    // destroyed and the captured pointer is never used afterwards.
    QObject::connect(p.button, &QToolButton::clicked, edit, [edit] { pick_period_date(edit); });
    return p;
}

void pick_period_date(QLineEdit *edit)
{
    QString chosen;
    // When pick_date reports false or returns an empty choice, the input keeps its text.
    if (pick_date(edit->window(), edit->text(), &chosen) && !chosen.isEmpty())
        edit->setText(chosen);
}

void apply_column_widths(DataGrid *grid)
{
    const QList<GridColumn> cols = grid->gridModel()->columns();
    for (int i = 0; i < cols.size(); ++i)
        if (cols.at(i).width > 0)
            grid->setColumnWidth(i, cols.at(i).width);
}

} // namespace quorvic
