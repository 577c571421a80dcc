/*
 * Holds free helper functions used by the grid and form windows. They set grid fonts and row
 * heights from the program settings, size phone columns and mark sort titles. They write fields
 * after putting the record set's row into edit or a new row, and set editors on a form read-only.
 * They keep a window's record count label in step with a record set, and read column files to hide
 * grid columns. Others save and restore header layouts and handle small files under the program
 * folder.
 */
#include "widgets/grid_helpers.h"

#include "data/data_module.h"
#include "widgets/data_grid.h"
#include "widgets/field_editors.h"
#include "widgets/grid_model.h"
#include "data/record_set.h"
#include "data/item_categories.h"
#include "data/db_helpers.h"
#include "base/text_functions.h"
#include "platform/process_launch.h"
#include "platform/program_folder.h"
#include "base/profile_file.h"

#include <QDir>
#include <QFontMetrics>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QSignalBlocker>
#include <QTableView>

namespace quorvic {

// ---------------------------------------------------------------- grid look

void apply_grid_font(QTableView *grid, const QString &fontName, int fontSize, bool bold)
{
    if (!grid)
        return;
    // Starts from the grid's font, so an empty name or a size of 0 or less keeps the current
    // family or size; bold is always set.
    QFont f = grid->font();
    if (!fontName.isEmpty())
        f.setFamily(fontName);
    if (fontSize > 0)
        f.setPointSize(fontSize);
    f.setBold(bold);
    // Cells and both title rows take the same font; the columns have no font
    // of their own here, so the grid's font is every column's.
    grid->setFont(f);
    grid->horizontalHeader()->setFont(f);
    grid->verticalHeader()->setFont(f);
}

void setup_grid(QTableView *grid, const QString &fontName, int fontSize, bool bold)
{
    if (!grid)
        return;
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->verticalHeader()->setMinimumSectionSize(20);
    apply_grid_font(grid, fontName, fontSize, bold);
}

namespace {

const ProgramSettings &current_settings()
{
    // The static default gives a valid reference when no DataModule instance exists.
    static const ProgramSettings defaults;
    DataModule *dm = DataModule::instance();
    return dm ? dm->settings() : defaults;
}

} // namespace

void apply_grid_font(QTableView *grid)
{
    const ProgramSettings &s = current_settings();
    // FONT_BOLD is a number; only 1 means bold.
    apply_grid_font(grid, s.FONT_NAME, s.FONT_SIZE, s.FONT_BOLD == 1);
}

void setup_grid(QTableView *grid)
{
    const ProgramSettings &s = current_settings();
    setup_grid(grid, s.FONT_NAME, s.FONT_SIZE, s.FONT_BOLD == 1);
}

int phone_column_width(const QTableView *grid)
{
    if (!grid)
        return 0;
    const QFontMetrics metrics(grid->font());
    // An item view elides a text wider than the cell less this margin on
    // each side; two pixels more keep the last digit clear of the grid line.
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    // Example: a margin metric of 2 makes margin 3, so a 100-pixel text gives 100 + 6 + 2 = 108.
    return metrics.horizontalAdvance(QStringLiteral("0505)1234-5678")) + 2 * margin + 2;
}

void fit_phone_columns(QTableView *grid, const QStringList &fields)
{
    auto *model = grid ? qobject_cast<GridModel *>(grid->model()) : nullptr;
    if (!model)
        return;
    const int width = phone_column_width(grid);
    for (const QString &field : fields) {
        const int column = model->columnOfField(field);
        // Only widens: a wider column is left as it is, and fields the model lacks (column -1) are
        // skipped.
        if (column >= 0 && grid->columnWidth(column) < width)
            grid->setColumnWidth(column, width);
    }
}

void draw_grid_row(DataGrid *grid, const QColor &fontColor, const QColor &background)
{
    if (grid)
        grid->rowDelegate()->setFocusColors(fontColor, background);
}

// ---------------------------------------------------------------- fields

namespace {

// Fails on a null or closed set; a row already in edit is used as it is; with no current row a new
// row is appended, otherwise the current row goes into edit.
bool prepare_for_change(RecordSet *records)
{
    if (!records || !records->isOpen())
        return false;
    if (records->isEditing())
        return true;
    return records->currentRow() < 0 ? records->append() : records->edit();
}

} // namespace

bool set_field_text(RecordSet *records, const QString &field, const QString &text)
{
    // setValue runs only when the row could be prepared.
    return prepare_for_change(records) && records->setValue(field, text);
}

bool set_field_int(RecordSet *records, const QString &field, int value)
{
    return prepare_for_change(records) && records->setValue(field, value);
}

bool memo_insert_stamp(FieldMemo *memo, RecordSet *records, const QString &text)
{
    if (text.isEmpty() || !memo)
        return false;
    if (!prepare_for_change(records))
        return false;
    // Preparing here gives an empty set a new row before the memo writes; at most 39 characters
    // are inserted.
    return memo->insertAtCaret(text.left(39));
}

// ---------------------------------------------------------------- forms

void undock_form(QWidget *form)
{
    if (!form)
        return;
    // Makes the form its own fixed 900 by 640 window, centered on the full geometry of its screen.
    form->setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint);
    form->setWindowState(Qt::WindowNoState);
    form->setFixedSize(900, 640);
    QScreen *screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->geometry();
        // Example: a 1920 by 1080 screen at 0,0 puts the form at 510, 220.
        form->move(area.x() + area.width() / 2 - 900 / 2, area.y() + area.height() / 2 - 640 / 2);
    }
}

void set_editor_readonly(QWidget *form, bool writable)
{
    if (!form)
        return;
    const bool ro = !writable;
    const QList<QWidget *> children = form->findChildren<QWidget *>();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        QWidget *w = *it;
        const QMetaObject *mo = w->metaObject();
        // The meta object must match exactly, so classes derived from these editors are not set.
        if (mo == &FieldLineEdit::staticMetaObject)
            static_cast<FieldLineEdit *>(w)->setReadOnly(ro);
        else if (mo == &FieldDateEdit::staticMetaObject)
            static_cast<FieldDateEdit *>(w)->setReadOnly(ro);
        else if (mo == &FieldComboBox::staticMetaObject)
            static_cast<FieldComboBox *>(w)->setReadOnly(ro);
        else if (mo == &FieldMemo::staticMetaObject)
            static_cast<FieldMemo *>(w)->setReadOnly(ro);
        else if (mo == &FieldRadioGroup::staticMetaObject)
            static_cast<FieldRadioGroup *>(w)->setReadOnly(ro);
        else if (mo == &FieldCheckBox::staticMetaObject)
            static_cast<FieldCheckBox *>(w)->setReadOnly(ro);
    }
}

QLabel *host_count_label(QWidget *view)
{
    QWidget *top = view ? view->window() : nullptr;
    // A view that is itself the window has no host label.
    if (!top || top == view)
        return nullptr;
    // A host implementing CountHost gives its label directly; otherwise a child label named
    // labTotalcount is looked up.
    if (const auto *host = dynamic_cast<const CountHost *>(top))
        return host->labTotalcount();
    return top->findChild<QLabel *>(QStringLiteral("labTotalcount"));
}

void show_record_count(QLabel *label, int count)
{
    if (label)
        label->setText(record_count_text(count));
}

void show_record_count(QLabel *label, RecordSet *records)
{
    if (!label)
        return;
    // Not counted while the first rows are still being read.
    if (records && records->isReadingFirstPage()) {
        label->setText(QStringLiteral(" 읽는 중... "));
        return;
    }
    if (records && records->isCountKnown()) {
        // A new row still being typed is counted by rowCount but not yet saved, so 10 rows show as
        // 9; a row whose save is unconfirmed still counts.
        const bool typed = records->state() == RecordState::Insert && !records->isSaveUnconfirmed();
        show_record_count(label, records->rowCount() - (typed ? 1 : 0));
        return;
    }
    // Without a known count the set's total is shown, negative totals as 0, and a null set as 0.
    show_record_count(label, records ? qMax(0, records->totalCount()) : 0);
}

void follow_record_count(QWidget *view, RecordSet *records)
{
    // Hidden views and sets whose count is not yet known are skipped; the view is the connection
    // context, so the connections end when it is destroyed.
    const auto follow = [view, records] {
        if (view->isHidden() || !records->isCountKnown())
            return;
        show_record_count(host_count_label(view), records);
    };
    QObject::connect(records, &RecordSet::countKnown, view, follow);
    QObject::connect(records, &RecordSet::rowsInserted, view, follow);
    QObject::connect(records, &RecordSet::rowRemoved, view, follow);
    // A new row saved (or its save given up) ends the insert; a save whose
    // answer was lost leaves it, and says so on the row.
    QObject::connect(records, &RecordSet::stateChanged, view, follow);
    QObject::connect(records, &RecordSet::rowChanged, view, follow);
}

// ---------------------------------------------------------------- column files

namespace {

// Each field of a line has a slot of fixed size.
QString slot(const QString &text, int chars)
{
    return text.left(chars);
}

} // namespace

bool read_grid_column_file(const QString &path, QList<GridColumnEntry> *entries)
{
    // Cleared first, so a failed or empty read leaves no entries.
    entries->clear();
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        return false;
    auto readLine = [&f](QString *line) {
        if (f.atEnd())
            return false;
        // One read took at most 99 characters, line end included.
        QByteArray raw = f.readLine(100);
        while (raw.endsWith('\n') || raw.endsWith('\r'))
            raw.chop(1);
        *line = QString::fromUtf8(raw);
        return true;
    };
    QString header;
    // An empty file is a success with no entries.
    if (!readLine(&header))
        return true;
    // "field_count: %d": a word, then the number.
    const QStringList words = header.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool ok = false;
    // Example: "field_count: 3" splits into two words and gives 3; a missing or non-positive
    // number yields no entries but still true.
    const int count = words.size() >= 2 ? words.at(1).toInt(&ok) : 0;
    if (!ok || count <= 0)
        return true;
    QString line;
    // Stops after count lines or at the file's end, whichever comes first.
    for (int i = 0; i < count && readLine(&line); ++i) {
        const QStringList parts = line.split(QLatin1Char('|'));
        GridColumnEntry e;
        // value gives an empty string for a part the line lacks, so short lines make empty slots.
        e.sortNo = slot(parts.value(0), 9);
        e.title = slot(parts.value(1), 41);
        e.field = slot(parts.value(2), 41);
        // The flag is the rest of the line (a title with '|' shifts it).
        e.visible = slot(parts.mid(3).join(QLatin1Char('|')), 5);
        entries->append(e);
    }
    return true;
}

bool grid_column_visible(const QString &field, const QList<GridColumnEntry> &entries)
{
    // The first entry with that exact field decides; the flag must start with 'T'; a field not
    // listed counts as hidden.
    for (const GridColumnEntry &e : entries)
        if (e.field == field)
            return e.visible.startsWith(QLatin1Char('T'));
    return false;
}

bool load_grid_columns(QTableView *grid, const QString &fileName)
{
    if (!grid || !grid->model())
        return false;
    QList<GridColumnEntry> entries;
    if (!read_grid_column_file(system_path(fileName), &entries))
        return false;
    // With no entries the columns are left untouched.
    if (entries.isEmpty())
        return true;
    QAbstractItemModel *m = grid->model();
    for (int c = 0; c < m->columnCount(); ++c) {
        const QString field = m->headerData(c, Qt::Horizontal, GridModel::FieldNameRole).toString();
        if (field.isEmpty())
            continue;
        // Columns without a field name keep their state; every named column missing from the file
        // is hidden.
        grid->setColumnHidden(c, !grid_column_visible(field, entries));
    }
    return true;
}

// ---------------------------------------------------------------- small files

bool reset_file(const QString &relativePath)
{
    const QString path = program_path(relativePath);
    // The old file is removed and an empty one written in its place.
    if (QFileInfo::exists(path))
        QFile::remove(path);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.close();
    return true;
}

QString program_subpath(const QString &folder, const QString &file)
{
    // Example: ".\\Temp" becomes "Temp/" before the file name; an empty folder gives the file
    // alone.
    QString rel = QString(folder).replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (rel.startsWith(QStringLiteral("./")))
        rel.remove(0, 2);
    if (!rel.isEmpty() && !rel.endsWith(QLatin1Char('/')))
        rel += QLatin1Char('/');
    return program_path(rel + file);
}

bool print_image(const QImage &picture)
{
    const QString folder = program_path(QStringLiteral("Temp"));
    QDir().mkpath(folder);
    const QString path = program_subpath(QStringLiteral("Temp"), QStringLiteral("prn_image.jpg"));
    // The old image is removed first, so a failed save leaves no older picture to be opened.
    if (QFileInfo::exists(path))
        QFile::remove(path);
    if (picture.isNull() || !picture.save(path, "JPG"))
        return false;
    return open_document(path);
}

void send_mail_to(const QString &address)
{
    Q_UNUSED(address);
}

bool fill_grid_picklist(QTableView *grid, const QString &field, int number, QString *error)
{
    auto *model = grid ? qobject_cast<GridModel *>(grid->model()) : nullptr;
    // Nothing to fill is a success; false comes only from fill_item_values, which sets the error.
    if (!model)
        return true;
    const int column = model->columnOfField(field);
    if (column < 0)
        return true;
    QStringList values;
    // Without a DataModule a default database object is passed.
    if (!fill_item_values(DataModule::instance() ? DataModule::instance()->db() : QSqlDatabase(), values, number, QString(), error))
        return false;
    model->setPickList(column, values);
    return true;
}

QLabel *make_window_title(QWidget *parent, const QString &text)
{
    auto *title = new QLabel(text, parent);
    title->setObjectName(QStringLiteral("labTitle"));
    QFont f = title->font();
    f.setBold(true);
    // The title is bold and 2 points larger than the label's font.
    f.setPointSize(f.pointSize() + 2);
    title->setFont(f);
    return title;
}

void setup_list_grid(DataGrid *grid)
{
    // List grids take no edits, scroll by whole columns and let the user move and click titles.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    grid->horizontalHeader()->setSectionsMovable(true);
    grid->horizontalHeader()->setSectionsClickable(true);
    grid->verticalHeader()->setDefaultSectionSize(20);
}

QString strip_sort_mark(const QString &title)
{
    // Everything from the first " [" on is dropped.
    const int at = title.indexOf(QStringLiteral(" ["));
    return at >= 0 ? title.left(at) : title;
}

QString sort_marked_title(const QString &title, bool descending)
{
    // Example: "Name" descending gives "Name [▼]"; stripping first keeps repeated calls from
    // stacking marks.
    return QStringLiteral("%1 [%2]").arg(strip_sort_mark(title), descending ? QStringLiteral("▼") : QStringLiteral("▲"));
}

void mark_sort_title(GridModel *model, const QString &field, bool descending)
{
    const QList<GridColumn> cols = model->columns();
    for (int i = 0; i < cols.size(); ++i) {
        const QString plain = strip_sort_mark(cols.at(i).title);
        // Field names match case-insensitively; every other column loses its mark, and a title is
        // set only when it changes.
        const QString wanted =
            cols.at(i).field.compare(field, Qt::CaseInsensitive) == 0 ? sort_marked_title(plain, descending) : plain;
        if (wanted != cols.at(i).title)
            model->setColumnTitle(i, wanted);
    }
}

namespace {

const QString kLayoutSection = QStringLiteral("NORMAL_DATA");
const QString kLayoutKey = QStringLiteral("HeaderState");

} // namespace

void save_header_layout(QTableView *grid, const QString &fileName)
{
    ProfileFile ini(system_path(fileName));
    ini.writeString(kLayoutSection, kLayoutKey, QString::fromLatin1(grid->horizontalHeader()->saveState().toBase64()));
    ini.save();
}

bool restore_header_layout(QTableView *grid, const QString &fileName)
{
    ProfileFile ini(system_path(fileName));
    if (!ini.exists())
        return false;
    const QByteArray state = QByteArray::fromBase64(ini.readString(kLayoutSection, kLayoutKey).toLatin1());
    if (state.isEmpty())
        return false;
    QHeaderView *h = grid->horizontalHeader();
    const QSignalBlocker block(h);
    // The count check runs after restoring, so a layout for another column count returns false
    // with that state already applied.
    return h->restoreState(state) && h->count() == grid->model()->columnCount();
}

void scroll_grid_columns(QTableView *grid, int step)
{
    QScrollBar *bar = grid->horizontalScrollBar();
    const int left = bar->value();
    const int columns = grid->model()->columnCount();
    // With per-column scrolling, as setup_list_grid sets, the bar's value counts columns: going
    // left stops at 0, going right once the left column reaches columns - 2.
    if (step < 0 && left <= 0)
        return;
    if (step > 0 && left >= columns - 2)
        return;
    bar->setValue(left + step);
}

} // namespace quorvic
