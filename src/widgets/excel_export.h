#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QFileDevice;
class QIODevice;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;

namespace quorvic {

class DataGrid;
class RecordSet;

// How a grid column goes into the export file.
struct ExportColumn
{
    enum class Kind { Text, Integer, Float, Memo };
    QString field;
    QString caption;
    Kind kind = Kind::Text;
};

// The columns of a grid that an export writes, in the grid's column order
// (hidden ones too): columns without a field are skipped, memo columns only
// with the memo option.
QList<ExportColumn> export_columns(DataGrid *grid, bool withMemo);

// The text as bytes of the Korean code page, with characters the code page
// lacks as HTML numeric references ("&#9731;").
QByteArray html_cp949_bytes(const QString &text);

// Writes one table of the spreadsheet export file (HTML in the Korean code
// page, lines ended by LF). The head of the document goes before the master
// table; the end of the document after the master table when there is no
// detail table, else after the detail table. Cell texts are HTML-escaped.
class HtmlExportWriter
{
public:
    enum class Pass { Master, Detail };
    struct Table
    {
        RecordSet *records = nullptr;
        QList<ExportColumn> columns;
        QString title;
    };

    HtmlExportWriter(QIODevice *out, bool hasDetail, bool withCaptions, const QString &documentTitle);
    void writeHead();
    void writeTableStart(const Table &table, Pass pass);
    void writeRow(const Table &table, int row);
    void writeTableEnd(Pass pass);
    bool ok() const;

private:
    void line(const QString &text);
    void raw(const QString &text);
    QIODevice *m_out;
    bool m_hasDetail;
    bool m_withCaptions;
    QString m_documentTitle;
};

// "확인": writes the rows of a grid (or of a master grid's current row and
// of its detail grid) into a new file of its own in the chosen folder
// ("<title>_yyyyMMdd_hhmmss.htm", numbered when that name is taken) and
// opens it with the spreadsheet program. When the file can't be made in the
// chosen folder (gone, no right to write) it goes to the user's own export
// folder, and a message says where.
class DataToExcelDialog : public QDialog
{
    Q_OBJECT
public:
    explicit DataToExcelDialog(QWidget *parent = nullptr);

    void setGrids(DataGrid *master, DataGrid *detail = nullptr);
    void setTitles(const QString &master, const QString &detail = QString());
    QCheckBox *cbTitle() const { return m_cbTitle; }
    QCheckBox *cbTomemo() const { return m_cbTomemo; }
    // The folder the file is written to: the desktop folder when there is
    // one, else the home folder, unless chosen.
    QString tempFolder() const { return m_tempFolder; }
    void setTempFolder(const QString &folder);
    // The file of the last start (its whole path).
    QString fileName() const { return m_fileName; }
    bool cancelled() const { return m_cancel; }

    // "시작": writes the file, opens it, closes the dialog; false (after the
    // message "엑셀저장이 실패했습니다") when the file could not be written.
    // When nothing could open it, a message says where it is.
    bool bcmdOkClick();
    // "취소": stops a running export, else closes.
    void bcmdCancelClick();
    void sbPhoto_path_optionClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool writeTable(QFileDevice &out, HtmlExportWriter &writer, DataGrid *grid, const QString &title,
                    HtmlExportWriter::Pass pass);

    DataGrid *m_master = nullptr;
    DataGrid *m_detail = nullptr;
    QString m_masterTitle;
    QString m_detailTitle;
    QString m_tempFolder;
    QString m_fileName;
    bool m_cancel = false;
    bool m_running = false;
    QCheckBox *m_cbTitle = nullptr;
    QCheckBox *m_cbTomemo = nullptr;
    QLabel *m_labTemppath = nullptr;
    QLabel *m_labIng = nullptr;
    QProgressBar *m_cgIng = nullptr;
    QPushButton *m_bcmdOk = nullptr;
    QPushButton *m_bcmdCancel = nullptr;
};

// The export dialog for one grid, shown modally; title empty for none.
void export_grid_to_excel(DataGrid *grid, const QString &title, bool withMemo, bool withTitles);
// The same as export_grid_to_excel.
void open_excel_export(DataGrid *grid, const QString &title, bool withMemo, bool withTitles);
// The export dialog for a master grid (its current row) and its detail grid,
// captions on, memo off.
void export_two_grids_to_excel(DataGrid *master, const QString &title, DataGrid *detail,
                               const QString &detailTitle);

// The folder picker the dialog's folder button uses (the member records
// install their folder tree); without one the desktop's folder dialog.
using ExportFolderPicker = std::function<bool(QWidget *owner, const QString &current, QString *chosen)>;
void set_export_folder_picker(ExportFolderPicker picker);

// The program that opens the export file: the key "spreadsheet_program" of
// section [EXCEL_EXPORT] in address.ini (a program name or path), else the
// desktop's program for .htm files.
QString spreadsheet_program();
// Opens the file with that program; false when it could not be started.
bool open_in_spreadsheet(const QString &file);

} // namespace quorvic
