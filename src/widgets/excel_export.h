#pragma once

#include "base/private_file.h"
#include "platform/close_on_exec.h"

#include <QDialog>
#include <QSqlError>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class QCheckBox;
class QIODevice;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;

namespace quorvic {

class DataGrid;
class RecordSet;
struct ExportRun;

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
        QList<ExportColumn> columns;
        QString title;
    };

    HtmlExportWriter(QIODevice *out, bool hasDetail, bool withCaptions, const QString &documentTitle);
    void writeHead();
    void writeTableStart(const Table &table, Pass pass);
    // One row: the values of the table's columns, in their order.
    void writeRow(const Table &table, const QList<QVariant> &values);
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
//
// The rows are read again by the grid's own statement (its columns,
// conditions, bound values and order) on a long read (data/long_read): a
// connection and thread of their own, bounded for a big or busy database,
// that write each row into the file as it comes from the server, so that an
// export of a million members holds one row at a time. The grid's record
// set is not touched once the export started: a search opened in the list
// meanwhile changes nothing in the file. The dialog takes no other input
// meanwhile but "취소" and Esc, which stop the export; its gauge follows the
// rows written. An export that did not end whole (stopped, failed, the
// dialog closed, the program ending) leaves no file behind; a file or link
// that took its name meanwhile is not the export's, and stays.
class DataToExcelDialog : public QDialog
{
    Q_OBJECT
public:
    explicit DataToExcelDialog(QWidget *parent = nullptr);
    ~DataToExcelDialog() override;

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
    // An export started and not ended yet.
    bool isRunning() const { return m_running; }

    // "시작": starts the export and returns at once; false when none started
    // (one runs, no grid, or, after the message "엑셀저장이 실패했습니다", the
    // list or the file could not be had). exportEnded tells the outcome:
    // written whole, the file is opened and the dialog closes (when nothing
    // could open it, a message says where it is); a failure closes it after
    // the message with the reason; a stop closes it and says nothing.
    bool bcmdOkClick();
    // "취소": stops a running export (no file stays), and closes.
    void bcmdCancelClick();
    void sbPhoto_path_optionClick();

signals:
    // The export ended: `saved` when its file was written whole (then the
    // dialog was closed after the file was handed to the spreadsheet).
    void exportEnded(bool saved);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    friend struct ExportRun;
    void showProgress(qint64 done, qint64 total);
    void endExport(int outcome, const QSqlError &error);
    // The export ends without its file: it stops writing and the file goes
    // when its name still is that file.
    void dropFile();

    DataGrid *m_master = nullptr;
    DataGrid *m_detail = nullptr;
    QString m_masterTitle;
    QString m_detailTitle;
    QString m_tempFolder;
    QString m_fileName;
    FileIdentity m_fileId; // the file the export made at m_fileName
    bool m_cancel = false;
    bool m_running = false;
    bool m_elsewhere = false; // the file went to the user's own export folder
    std::shared_ptr<ExportRun> m_run;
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
// Opens the file with that program; false when it could not be started. The
// desktop's opener that finds no program for the file, or whose program
// fails, is told afterwards to `failed` (open_document).
bool open_in_spreadsheet(const QString &file, OpenFailed failed = {});

} // namespace quorvic
