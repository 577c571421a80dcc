#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class QImage;
class QLabel;
class QTableView;
class QWidget;

namespace quorvic {

class DataGrid;
class GridModel;
class FieldMemo;
class RecordSet;

// ---- grid look

// The configured grid font (name, size in points, bold) on the grid, its
// title row and every column.
void apply_grid_font(QTableView *grid, const QString &fontName, int fontSize, bool bold);
// Rows 20 pixels high, then the grid font.
void setup_grid(QTableView *grid, const QString &fontName, int fontSize, bool bold);
// The same with FONT_NAME, FONT_SIZE and FONT_BOLD (1 = bold) of the data
// module's settings (the settings' defaults when there is no data module).
void setup_grid(QTableView *grid);
void apply_grid_font(QTableView *grid);

// The width a column needs to show a whole phone number as the numbers are
// written ("0505)1234-5678", the widest form) in the grid's font, with the
// margins a cell keeps on both sides; and widening every column that shows
// one of the fields (exact names) to at least that. Run after the grid's font
// is set: the design widths fit the fonts of other desktops.
int phone_column_width(const QTableView *grid);
void fit_phone_columns(QTableView *grid, const QStringList &fields);

// How the grid draws its rows: rows of the multi-row selection black on
// $80FFFF, other rows black on white, the focused cell (the current row when
// whole rows are selected) in the given colours.
void draw_grid_row(DataGrid *grid, const QColor &fontColor, const QColor &background);

// ---- setting fields from code

// Puts a browsing record set into edit (appending a row when it holds none)
// and sets the field. False, with the set's reason, when it refuses.
bool set_field_text(RecordSet *records, const QString &field, const QString &text);
bool set_field_int(RecordSet *records, const QString &field, int value);
// Nothing for an empty text; otherwise the set is prepared as by
// set_field_text and the text (at most 39 characters) replaces the memo's
// selection at its caret.
bool memo_insert_stamp(FieldMemo *memo, RecordSet *records, const QString &text);

// ---- forms

// Makes a view that is normally hosted in the main window's view panel a
// free window: 900 x 640, fixed border, normal state, centred on the screen.
void undock_form(QWidget *form);

// Makes every data-bound edit, combo box, memo, radio group and check box of
// the form (exactly those classes) read-only, or writable again. Other
// controls are not touched.
void set_editor_readonly(QWidget *form, bool writable);

// A column title with its sort mark: "%s [▼]" descending, "%s [▲]" ascending;
// strip_sort_mark cuts a title at " [".
QString sort_marked_title(const QString &title, bool descending);
QString strip_sort_mark(const QString &title);
// Marks the title of the column showing the field (in any case) and takes
// the mark off every other.
void mark_sort_title(GridModel *model, const QString &field, bool descending);

// The grid's column layout (order and widths) kept in a file of the System
// folder, section [NORMAL_DATA]. restore_header_layout is false when there
// was none, it could not be read or it has another number of columns.
void save_header_layout(QTableView *grid, const QString &fileName);
bool restore_header_layout(QTableView *grid, const QString &fileName);
// Scrolls the grid a column left (step -1) or right (1), keeping the last
// two columns in sight.
void scroll_grid_columns(QTableView *grid, int step);

// The bold title above a list window's grid (objectName "labTitle").
QLabel *make_window_title(QWidget *parent, const QString &text);

// A read-only list grid: no editing, scrolled a column at a time, columns
// moved and sorted from their titles, rows 20 pixels high.
void setup_list_grid(DataGrid *grid);

// A window that hosts the list views and shows their row count on a label
// of its own (the main window's "labTotalcount" on its state line).
class CountHost
{
public:
    virtual ~CountHost() = default;
    virtual QLabel *labTotalcount() const = 0;
};
// The count label of the window that `view` is hosted in: the host's own
// when it is a CountHost (never a label of that name in one of the views it
// hosts), else the window's child "labTotalcount"; null for a view that is
// its own window.
QLabel *host_count_label(QWidget *view);

// " %d 건" with the number of rows of the set's whole result.
// Sets the label's text to record_count_text(count) (does nothing without a label).
void show_record_count(QLabel *label, int count);
// The rows of the set's result as the view shows them: a new row counts once
// it went to the server (saved, or sent without its answer: it stays in the
// list and may well be stored), not while it is still being typed.
void show_record_count(QLabel *label, RecordSet *records);
// The count label of the window that hosts `view` follows the rows of
// `records` from now on: the result read, a row added and saved, a save
// whose answer was lost, a row deleted or dropped, a refresh. It is left as
// the view set it while the set is closed (a search that failed or was
// stopped) or the number is still being read, and once the view is hidden
// (closed, another view in its place).
void follow_record_count(QWidget *view, RecordSet *records);

// ---- column files

// One line of a column file: sort number, title, field name, flag.
struct GridColumnEntry
{
    QString sortNo;
    QString title;
    QString field;
    QString visible;
};

// The entries of a column file; false when the file is missing or cannot be
// read. A header whose count is not above 0 gives no entries.
bool read_grid_column_file(const QString &path, QList<GridColumnEntry> *entries);
// Whether the first entry with exactly this field name has a flag beginning with 'T'.
bool grid_column_visible(const QString &field, const QList<GridColumnEntry> &entries);
// Applies the column file of that name in the program's System folder to
// the grid: each column bound to a field is shown exactly when its entry
// says 'T' (hidden when it has none); columns without a field keep their
// visibility. False, with the grid unchanged, when the file is missing.
bool load_grid_columns(QTableView *grid, const QString &fileName);

// ---- small files and the e-mail button

// Deletes the file (relative to the program folder) and creates it empty;
// true when it could be created.
bool reset_file(const QString &relativePath);
// "<program folder>/<folder>/<file>" ("\" in the folder taken as "/").
QString program_subpath(const QString &folder, const QString &file);
// Saves the picture as Temp/prn_image.jpg under the program folder and opens
// it with the desktop's viewer; false when a step failed.
bool print_image(const QImage &picture);
// The record editor's e-mail button: does nothing.
void send_mail_to(const QString &address);

// Fills the pick list of the grid column that shows `field` (exact name)
// with the category's values after an empty first entry; nothing when no
// column shows it. False on a database error.
bool fill_grid_picklist(QTableView *grid, const QString &field, int number, QString *error = nullptr);

} // namespace quorvic
