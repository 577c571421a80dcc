#pragma once

#include <QLabel>
#include <QString>

#include <functional>

class QComboBox;
class QIcon;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace quorvic {

class DataGrid;
class FieldComboBox;
class FieldLineEdit;
class RecordSet;

// Small parts shared by the list-and-entry windows of the centre's records.

// A push button that never acts as the dialog's default.
QPushButton *make_button(QWidget *parent, const char *name, const QString &text);

// An editable search list of the search bar: what is typed is searched for
// (at most 20 characters), never added to the list.
QComboBox *search_combo(QWidget *parent, const char *name, int minimumWidth);
// An entry list and an entry line bound to a field of the rows, typed text
// at most maxLength characters.
FieldComboBox *edit_combo(QWidget *parent, const char *name, const char *field, RecordSet *rs, int maxLength);
FieldLineEdit *edit_box(QWidget *parent, const char *name, const char *field, RecordSet *rs, int maxLength);
// A picture of the System folder, none when the file is missing.
QIcon system_picture(const QString &file);

// A caption that acts when clicked (category labels, "상담고객 검색" links).
class ActionLabel : public QLabel
{
public:
    ActionLabel(const QString &text, const char *name, QWidget *parent, std::function<void()> action);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> m_action;
};

// A period input (at most 10 characters) and its date button, which shows
// the calendar on the input's text and writes the chosen date into it.
struct PeriodInput
{
    QLineEdit *edit = nullptr;
    QToolButton *button = nullptr;
};
PeriodInput make_period_input(QWidget *parent, const char *editName, const char *buttonName);
// What the date button does.
void pick_period_date(QLineEdit *edit);

// Column widths as the grid's columns give them.
void apply_column_widths(DataGrid *grid);

} // namespace quorvic
