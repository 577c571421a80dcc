#include "widgets/excel_export.h"

#include "base/clock.h"
#include "base/codepage.h"
#include "base/private_file.h"
#include "base/profile_file.h"
#include "data/field_types.h"
#include "data/db_helpers.h"
#include "data/db_link.h"
#include "data/long_read.h"
#include "data/record_set.h"
#include "data/row_stream.h"
#include "platform/process_launch.h"
#include "platform/program_folder.h"
#include "widgets/data_grid.h"
#include "widgets/dialogs.h"
#include "widgets/grid_model.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

#include <atomic>
#include <climits>
#include <optional>

#include <unistd.h>

namespace quorvic {

namespace {

ExportFolderPicker &folder_picker()
{
    static ExportFolderPicker picker;
    return picker;
}

// Text columns this long are memo columns (TEXT and longer).
constexpr int kMemoLength = 65535;

// How long "취소" waits for the row being written before the read is ended
// outright (a server holding the next row back).
constexpr int kCancelGraceMs = 2000;

ExportColumn::Kind kind_of(const QSqlField &field)
{
    if (is_fraction(field))
        return ExportColumn::Kind::Float;
    if (is_whole_number(field))
        return ExportColumn::Kind::Integer;
    if (field.metaType().id() == QMetaType::QByteArray || field.length() >= kMemoLength)
        return ExportColumn::Kind::Memo;
    return ExportColumn::Kind::Text;
}

// The folder the dialog offers: the desktop folder when there is one, else
// the home folder.
QString offered_folder()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return !desktop.isEmpty() && QFileInfo(desktop).isDir() ? desktop : QDir::homePath();
}

// The user's own folder for an export that can't go where it was meant to:
// made readable by its owner only; empty when it can't be made.
QString own_export_folder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (data.isEmpty() || !QDir().mkpath(data))
        return {};
    const QString folder = QDir(data).filePath(QStringLiteral("export"));
    const QFileInfo info(folder);
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        return {};
    constexpr QFileDevice::Permissions ownerOnly
        = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    if (!info.exists() && !QDir().mkdir(folder, ownerOnly))
        return {};
    QFile::setPermissions(folder, ownerOnly);
    return folder;
}

// The export's file name without extension: the title (without what a file
// name can't hold) and the moment of the export.
QString export_base_name(const QString &title)
{
    QString name;
    for (const QChar c : title.trimmed()) {
        if (c.isPrint() && !QStringLiteral("/\\:*?\"<>|").contains(c))
            name += c;
    }
    name = name.trimmed().left(40);
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name = QStringLiteral("엑셀자료") + name;
    return name + Clock::now().toString(QStringLiteral("_yyyyMMdd_HHmmss"));
}

// Opens a file of the export's own in `folder`: a new name, made by this
// open alone (never a file or link that is already there, whoever's it is).
bool open_new_file(QFile &out, const QString &folder, const QString &base)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    for (int n = 1; n < 1000; ++n) {
        const QString name = n == 1 ? base : QStringLiteral("%1 (%2)").arg(base).arg(n);
        out.setFileName(QDir(folder).filePath(name + QStringLiteral(".htm")));
        if (out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return true;
        // Taken (also by a dangling link): the next name. Anything else
        // (no right to write here) ends the tries in this folder.
        if (!QFileInfo::exists(out.fileName()) && !QFileInfo(out.fileName()).isSymLink())
            return false;
    }
    return false;
}

} // namespace

QList<ExportColumn> export_columns(DataGrid *grid, bool withMemo)
{
    QList<ExportColumn> out;
    if (!grid || !grid->gridModel())
        return out;
    const QList<GridColumn> cols = grid->gridModel()->columns();
    RecordSet *records = grid->recordSet();
    const QSqlRecord header = records ? records->record() : QSqlRecord();
    QHeaderView *h = grid->horizontalHeader();
    for (int visual = 0; visual < cols.size(); ++visual) {
        const int logical = h ? h->logicalIndex(visual) : visual;
        if (logical < 0 || logical >= cols.size())
            continue;
        const GridColumn &c = cols.at(logical);
        if (c.field.isEmpty())
            continue;
        ExportColumn e;
        e.field = c.field;
        e.caption = c.title;
        const int at = header.indexOf(c.field);
        e.kind = at >= 0 ? kind_of(header.field(at)) : ExportColumn::Kind::Text;
        if (e.kind == ExportColumn::Kind::Memo && !withMemo)
            continue;
        out << e;
    }
    return out;
}

QByteArray html_cp949_bytes(const QString &text)
{
    const QByteArray whole = to_cp949(text);
    if (from_cp949(whole) == text)
        return whole;
    QByteArray out;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype len = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QString ch = text.mid(i, len);
        const QByteArray bytes = to_cp949(ch);
        if (!bytes.isEmpty() && from_cp949(bytes) == ch)
            out += bytes;
        else
            out += "&#" + QByteArray::number(ch.toUcs4().value(0)) + ';';
        i += len;
    }
    return out;
}

// ---------------------------------------------------------------- writer

HtmlExportWriter::HtmlExportWriter(QIODevice *out, bool hasDetail, bool withCaptions, const QString &documentTitle)
    : m_out(out), m_hasDetail(hasDetail), m_withCaptions(withCaptions), m_documentTitle(documentTitle)
{
}

void HtmlExportWriter::raw(const QString &text)
{
    m_out->write(html_cp949_bytes(text));
}

void HtmlExportWriter::line(const QString &text)
{
    raw(text);
    m_out->write("\n");
}

void HtmlExportWriter::writeHead()
{
    line(QStringLiteral("<html>"));
    line(QStringLiteral("<head> "));
    line(QStringLiteral("<meta http-equiv=\"content-type\" content=\"text/html; charset=euc-kr\"> "));
    line(QStringLiteral("<title>%1</title>").arg(m_documentTitle.toHtmlEscaped()));
    line(QStringLiteral("<meta name=\"generator\" content=\"(주)Ondalis\"> "));
    line(QStringLiteral("</head>"));
    line(QStringLiteral("<body>"));
}

void HtmlExportWriter::writeTableStart(const Table &table, Pass pass)
{
    Q_UNUSED(pass);
    line(QStringLiteral("<table  bgcolor='white' border='1' cellspacing='1' cellpadding='1' align='left' "
                        "style='font-family:굴림; font-size:13px;' >"));
    line(QStringLiteral("<tr bgcolor='#00D8E9EC'>"));
    line(QStringLiteral("<td align='Center'><font face = '굴림' size=2.5>%1</font></td>").arg(table.title.toHtmlEscaped()));
    line(QStringLiteral("</tr>"));
    if (!m_hasDetail) {
        line(QStringLiteral("<tr bgcolor='yellow'>"));
        for (const ExportColumn &c : table.columns)
            line(QStringLiteral("<td align='Center'>%1</td>").arg(c.field.toHtmlEscaped()));
        line(QStringLiteral("</tr>"));
    }
    if (m_withCaptions) {
        line(QStringLiteral("<tr bgcolor='yellow'>"));
        for (const ExportColumn &c : table.columns)
            line(QStringLiteral("<td align='Center'>%1</td>").arg(c.caption.toHtmlEscaped()));
        line(QStringLiteral("</tr>"));
    }
}

void HtmlExportWriter::writeRow(const Table &table, const QList<QVariant> &values)
{
    line(QStringLiteral("<tr>"));
    for (qsizetype i = 0; i < table.columns.size(); ++i) {
        const ExportColumn &c = table.columns.at(i);
        const QVariant v = values.value(i);
        // A number that is not there (an age not given) is an empty cell,
        // never a 0 that no one entered.
        const bool none = v.isNull();
        switch (c.kind) {
        case ExportColumn::Kind::Float:
            // Numbers are right-aligned, six decimals; the cell ends no line.
            raw(QStringLiteral("<td align='Right'>%1</td>")
                    .arg(none ? QString() : QString::asprintf("%f", v.toDouble())));
            break;
        case ExportColumn::Kind::Integer:
            raw(QStringLiteral("<td align='Right'>%1</td>").arg(none ? QString() : QString::number(v.toLongLong())));
            break;
        default:
            line(QStringLiteral("<td>%1</td>").arg(v.toString().toHtmlEscaped()));
            break;
        }
    }
    line(QStringLiteral("</tr>"));
}

void HtmlExportWriter::writeTableEnd(Pass pass)
{
    line(QStringLiteral("</table>"));
    if (!m_hasDetail || pass == Pass::Detail) {
        line(QStringLiteral("</body>"));
        line(QStringLiteral("</html>"));
    }
}

bool HtmlExportWriter::ok() const
{
    return m_out && m_out->isOpen() && m_out->isWritable();
}

// ---------------------------------------------------------------- dialog

DataToExcelDialog::DataToExcelDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDataToExcel"));
    setWindowTitle(QStringLiteral("확인"));
    auto *v = new QVBoxLayout(this);
    auto *text = new QLabel(QStringLiteral("현재 검색된 모든 자료를 엑셀로 저장합니다.\n자료의 량에 따라 시간이 걸릴 수 "
                                           "있습니다.\nMs-Excel 로 자료를 저장 하시겠습니까 ?"),
                            this);
    text->setObjectName(QStringLiteral("Label1"));
    v->addWidget(text);
    auto *hint = new QLabel(QStringLiteral("엑셀에서 \"다른이름으로 저장\" 을 선택하신 후 원하는 이름으로 저장하세요!"), this);
    hint->setObjectName(QStringLiteral("Label2"));
    hint->setStyleSheet(QStringLiteral("color: #000080"));
    v->addWidget(hint);

    m_cbTitle = new QCheckBox(QStringLiteral("제목을 출력합니다"), this);
    m_cbTitle->setObjectName(QStringLiteral("cbTitle"));
    v->addWidget(m_cbTitle);
    m_cbTomemo = new QCheckBox(QStringLiteral("메모란의 내용도 엑셀로 전환 합니다."), this);
    m_cbTomemo->setObjectName(QStringLiteral("cbTomemo"));
    m_cbTomemo->setChecked(true);
    m_cbTomemo->hide();
    v->addWidget(m_cbTomemo);

    auto *pathRow = new QHBoxLayout;
    auto *pathButton = new QToolButton(this);
    pathButton->setObjectName(QStringLiteral("sbPhoto_path_option"));
    pathButton->setText(QStringLiteral("임시파일 경로:"));
    pathButton->setToolTip(QStringLiteral("고객\n폴더\n지정"));
    connect(pathButton, &QToolButton::clicked, this, &DataToExcelDialog::sbPhoto_path_optionClick);
    m_labTemppath = new QLabel(this);
    m_labTemppath->setObjectName(QStringLiteral("labTemppath"));
    m_labTemppath->setMinimumWidth(260);
    pathRow->addWidget(pathButton);
    pathRow->addWidget(m_labTemppath, 1);
    v->addLayout(pathRow);

    auto *progressRow = new QHBoxLayout;
    m_labIng = new QLabel(QStringLiteral("진행상태:"), this);
    m_labIng->setObjectName(QStringLiteral("labIng"));
    m_labIng->setMinimumWidth(90);
    m_cgIng = new QProgressBar(this);
    m_cgIng->setObjectName(QStringLiteral("cgIng"));
    m_cgIng->setRange(0, 1);
    m_cgIng->setValue(0);
    progressRow->addWidget(m_labIng);
    progressRow->addWidget(m_cgIng, 1);
    v->addLayout(progressRow);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_bcmdOk = new QPushButton(QStringLiteral("시작"), this);
    m_bcmdOk->setObjectName(QStringLiteral("bcmdOk"));
    m_bcmdCancel = new QPushButton(QStringLiteral("취소"), this);
    m_bcmdCancel->setObjectName(QStringLiteral("bcmdCancel"));
    // It stops a running export: it takes clicks while the export holds the dialog.
    m_bcmdCancel->setProperty("quorvicLongReadStop", true);
    buttons->addWidget(m_bcmdOk);
    buttons->addWidget(m_bcmdCancel);
    v->addLayout(buttons);
    connect(m_bcmdOk, &QPushButton::clicked, this, [this] { bcmdOkClick(); });
    connect(m_bcmdCancel, &QPushButton::clicked, this, &DataToExcelDialog::bcmdCancelClick);
    m_tempFolder = offered_folder();
}

void DataToExcelDialog::setGrids(DataGrid *master, DataGrid *detail)
{
    m_master = master;
    m_detail = detail;
}

void DataToExcelDialog::setTitles(const QString &master, const QString &detail)
{
    m_masterTitle = master.left(79);
    m_detailTitle = detail.left(79);
}

void DataToExcelDialog::setTempFolder(const QString &folder)
{
    m_tempFolder = folder;
    m_labTemppath->setText(QDir::toNativeSeparators(folder));
}

void DataToExcelDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_labTemppath->setText(QDir::toNativeSeparators(m_tempFolder));
}

void DataToExcelDialog::sbPhoto_path_optionClick()
{
    QString chosen;
    bool ok = false;
    if (folder_picker())
        ok = folder_picker()(this, m_tempFolder, &chosen);
    else {
        chosen = pick_folder(this, QStringLiteral("임시파일 경로"), m_tempFolder);
        ok = !chosen.isEmpty();
    }
    if (ok && !chosen.isEmpty())
        setTempFolder(chosen);
}

// ---------------------------------------------------------------- the export's run

// What the export's thread and the dialog share. The dialog and the relay
// are used on the GUI thread only; the thread posts its progress to the
// relay, which outlives the dialog while the thread may still be ending.
struct ExportRun
{
    std::atomic<bool> stop{false};
    std::atomic<bool> cancel{false}; // "취소" after rows were written: end the table and keep the file
    std::atomic<int> fd{-1};           // the file's descriptor until the thread takes it
    std::atomic<bool> fileFailed{false};
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
    std::atomic<bool> progressPosted{false};
    QPointer<DataToExcelDialog> dialog;
    QPointer<QObject> relay;

    ExportRun()
        : relay(new QObject(QCoreApplication::instance()))
    {
    }
    ~ExportRun()
    {
        const int left = fd.exchange(-1);
        if (left >= 0)
            ::close(left);
        if (relay)
            relay->deleteLater();
    }

    // On the export's thread: the rows written so far, told to the dialog a
    // few times a second (and at once when `now`).
    static void tell(const std::shared_ptr<ExportRun> &run, qint64 done, qint64 total, bool now, QElapsedTimer &since)
    {
        run->done = done;
        run->total = total;
        if (!now && since.isValid() && since.elapsed() < kProgressMs)
            return;
        since.restart();
        if (run->progressPosted.exchange(true))
            return; // the last one is not shown yet: it will show these figures
        QMetaObject::invokeMethod(
            run->relay.data(),
            [run] {
                run->progressPosted = false;
                if (run->dialog)
                    run->dialog->showProgress(run->done, run->total);
            },
            Qt::QueuedConnection);
    }
    static constexpr qint64 kProgressMs = 250;
};

namespace {

// One table of the export as its thread reads it: rows read again by the
// grid's statement, or one row already taken from the grid (the master's
// current row, when a detail table follows).
struct ExportTable
{
    HtmlExportWriter::Table table;
    HtmlExportWriter::Pass pass = HtmlExportWriter::Pass::Master;
    QString statement;
    QVariantList binds;
    int fieldCount = 0;
    QList<int> sources; // per exported column its place in the statement's rows, -1 none
    bool oneRow = false;
    std::optional<QList<QVariant>> row;
};

// The table of a grid, taken on the GUI thread at the start; false when the
// grid has no open rows.
bool take_table(DataGrid *grid, const QString &title, HtmlExportWriter::Pass pass, bool currentOnly, bool withMemo,
                ExportTable *out)
{
    RecordSet *rs = grid ? grid->recordSet() : nullptr;
    if (!rs || !rs->isOpen() || rs->statement().isEmpty())
        return false;
    out->pass = pass;
    out->table.title = title;
    out->table.columns = export_columns(grid, withMemo);
    out->statement = rs->statement();
    out->binds = rs->binds();
    out->fieldCount = rs->fieldCount();
    for (const ExportColumn &c : std::as_const(out->table.columns))
        out->sources << rs->fieldIndex(c.field);
    out->oneRow = currentOnly;
    if (currentOnly && rs->currentRow() >= 0 && rs->currentRow() < rs->rowCount()) {
        QList<QVariant> values;
        for (int source : std::as_const(out->sources))
            values << (source >= 0 ? rs->value(rs->currentRow(), source) : QVariant());
        out->row = values;
    }
    return true;
}

// The number of rows the statement gives, for the gauge; -1 when unknown.
qint64 count_rows_of(QSqlDatabase &db, const ExportTable &t, QSqlError *error)
{
    QString sql = t.statement.trimmed();
    while (sql.endsWith(QLatin1Char(';')))
        sql.chop(1);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!run_statement(db, q, QStringLiteral("SELECT COUNT(*) FROM (%1) AS export_rows").arg(sql),
                       StatementKind::Read, bind_in_order(t.binds), error)
        || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

// On the export's thread: writes the tables into the file as their rows
// come. False with *error when a statement failed, or (with the run's
// fileFailed) when the file could not be written; an export stopped ends
// early and its file is dropped by the dialog.
bool write_tables(QSqlDatabase &db, const std::shared_ptr<ExportRun> &run,
                  const QList<ExportTable> &tables, bool withCaptions, const QString &documentTitle, QSqlError *error)
{
    QFile out;
    const int fd = run->fd.exchange(-1);
    if (fd < 0 || !out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        run->fileFailed = true;
        return false;
    }
    auto fileOk = [&out] { return out.error() == QFileDevice::NoError; };
    HtmlExportWriter writer(&out, tables.size() > 1, withCaptions, documentTitle);
    QElapsedTimer since;
    for (const ExportTable &t : tables) {
        if (run->stop)
            return false;
        if (t.pass == HtmlExportWriter::Pass::Master)
            writer.writeHead();
        writer.writeTableStart(t.table, t.pass);
        if (t.oneRow) {
            if (t.row)
                writer.writeRow(t.table, *t.row);
            ExportRun::tell(run, t.row ? 1 : 0, t.row ? 1 : 0, true, since);
        } else {
            // A count the server can't give (a statement whose columns a
            // derived table can't hold) leaves the gauge without an end;
            // the rows are what the export is for.
            QSqlError countError;
            qint64 total = count_rows_of(db, t, &countError);
            if (run->stop)
                return false;
            if (total < 0 && is_link_lost(countError)) {
                *error = countError;
                return false;
            }
            qint64 done = 0;
            ExportRun::tell(run, 0, total, true, since);
            QList<QVariant> values(t.sources.size());
            int columns = 0;
            const bool read = stream_rows(
                db, t.statement, t.binds,
                [&](const StreamedRow &row) {
                    if (run->stop || row.columns != t.fieldCount)
                        return false;
                    for (qsizetype i = 0; i < t.sources.size(); ++i) {
                        const int source = t.sources.at(i);
                        values[i] = source >= 0 && !row.isNull(source) ? QVariant(row.text(source)) : QVariant();
                    }
                    writer.writeRow(t.table, values);
                    ++done;
                    if (total >= 0)
                        total = qMax(total, done);
                    ExportRun::tell(run, done, total, false, since);
                    // "취소" ends the table after the row being written; a
                    // table that follows it gets at most one row.
                    return fileOk() && !run->cancel;
                },
                error, &columns);
            if (!read)
                return false;
            if (run->stop)
                return false;
            if (columns != t.fieldCount) {
                // The table changed under the list since it was read.
                *error = QSqlError(QStringLiteral("목록의 열이 바뀌어 자료를 읽지 못했습니다."), QString(),
                                   QSqlError::StatementError);
                return false;
            }
            if (!fileOk()) {
                run->fileFailed = true;
                return false;
            }
            ExportRun::tell(run, done, total, true, since);
        }
        writer.writeTableEnd(t.pass);
    }
    out.close();
    if (!fileOk()) {
        run->fileFailed = true;
        return false;
    }
    return true;
}

} // namespace

void DataToExcelDialog::bcmdCancelClick()
{
    m_cancel = true;
    if (!m_running) {
        reject();
        return;
    }
    const std::shared_ptr<ExportRun> run = m_run;
    if (!run || run->done <= 0) {
        // No row has come yet: there is nothing to complete, and a read the
        // server still holds back is ended (Stopped: no file, the dialog closes).
        long_read::stop(this);
        return;
    }
    // The rows written so far make the file: the table ends after the row
    // being written, the file is completed and opened as an export is.
    run->cancel = true;
    // A row the server holds back would keep that waiting: past a moment
    // the read is ended as Esc ends it.
    QTimer::singleShot(kCancelGraceMs, this, [this, run] {
        if (m_running && m_run == run)
            long_read::stop(this);
    });
}

bool DataToExcelDialog::bcmdOkClick()
{
    if (m_running || !m_master)
        return false;
    auto failed = [this](const QString &why) {
        QString text = QStringLiteral("엑셀저장이 실패했습니다");
        if (!why.isEmpty())
            text += QLatin1Char('\n') + why;
        show_message(this, text, {}, QMessageBox::Ok, QMessageBox::Warning);
        accept();
        return false;
    };
    // What the export writes is taken from the grids now: the list may be
    // searched again while the rows are read, and that changes nothing here.
    const bool withMemo = m_cbTomemo->isChecked();
    QList<ExportTable> tables(1);
    if (!take_table(m_master, m_masterTitle, HtmlExportWriter::Pass::Master, m_detail != nullptr, withMemo,
                    &tables[0]))
        return failed(QString());
    if (m_detail) {
        tables.append(ExportTable());
        if (!take_table(m_detail, m_detailTitle, HtmlExportWriter::Pass::Detail, false, withMemo, &tables[1]))
            return failed(QString());
    }
    // A new file of this export's own, in the chosen folder or, when it
    // can't be made there, in the user's own export folder.
    const QString base = export_base_name(m_masterTitle);
    QFile out;
    const bool elsewhere = !open_new_file(out, m_tempFolder, base);
    if (elsewhere && !open_new_file(out, own_export_folder(), base)) {
        m_fileName.clear();
        return failed(QString());
    }
    m_fileName = QFileInfo(out.fileName()).absoluteFilePath();
    m_fileId = identity_of(out.handle());
    auto run = std::make_shared<ExportRun>();
    run->dialog = this;
    run->fd = ::dup(out.handle());
    out.close();
    if (run->fd < 0) {
        remove_if_still(m_fileName, m_fileId);
        m_fileName.clear();
        return failed(QString());
    }
    m_run = run;
    m_running = true;
    m_cancel = false;
    m_elsewhere = elsewhere;
    m_bcmdOk->setEnabled(false);
    setCursor(Qt::BusyCursor);
    showProgress(0, 0);

    long_read::Request request;
    request.db = m_master->recordSet()->database();
    request.owner = this;
    request.kind = QStringLiteral("excel export");
    request.hold = long_read::Hold::Window;
    const bool withCaptions = m_cbTitle->isChecked();
    const QString documentTitle = m_masterTitle;
    long_read::start(
        request,
        [run, tables, withCaptions, documentTitle](QSqlDatabase &db, QSqlError *error) {
            return write_tables(db, run, tables, withCaptions, documentTitle, error);
        },
        [this, run](long_read::Outcome outcome, const QSqlError &error) {
            if (m_run == run)
                endExport(int(outcome), error);
        });
    return true;
}

void DataToExcelDialog::showProgress(qint64 done, qint64 total)
{
    if (total < 0) { // the number of rows is not known: a gauge without an end
        m_cgIng->setRange(0, 0);
        m_labIng->setText(QString::number(done));
        return;
    }
    m_cgIng->setRange(0, int(qBound(qint64(1), total, qint64(INT_MAX))));
    m_cgIng->setValue(int(qBound(qint64(0), done, qint64(INT_MAX))));
    m_labIng->setText(total > 0 ? QStringLiteral("%1 / %2").arg(done).arg(total) : QStringLiteral("진행상태:"));
}

void DataToExcelDialog::dropFile()
{
    if (m_run)
        m_run->stop = true;
    // Only the file this export made goes: one that took its name meanwhile
    // (the user's, another program's, a link) is left as it is.
    if (!m_fileName.isEmpty())
        remove_if_still(m_fileName, m_fileId);
    m_fileName.clear();
    m_fileId = {};
}

void DataToExcelDialog::endExport(int outcome, const QSqlError &error)
{
    const std::shared_ptr<ExportRun> run = m_run;
    m_running = false;
    unsetCursor();
    m_bcmdOk->setEnabled(true);
    const auto how = long_read::Outcome(outcome);
    if (how == long_read::Outcome::Done && run && !run->fileFailed) {
        m_run.reset();
        showProgress(run->done, run->total);
        const QString where = QDir::toNativeSeparators(m_fileName);
        if (m_elsewhere)
            show_message(this,
                         QStringLiteral("선택한 폴더에 저장할 수 없어 다음 위치에 저장했습니다.\n%1").arg(where));
        // The desktop's opener says whether it found a program for the file
        // only at its end, when this dialog has gone: told then in the
        // window the user is in.
        const QPointer<QWidget> owner = parentWidget();
        const auto notOpened = [where, owner](const QString &why) {
            QWidget *in = owner ? owner->window() : QApplication::activeWindow();
            show_notice(in, QStringLiteral("msgExportNotOpened"),
                        QStringLiteral("저장한 파일을 열지 못했습니다.\n%1\n파일은 다음 위치에 있습니다.\n%2")
                            .arg(why, where));
        };
        if (!open_in_spreadsheet(m_fileName, notOpened))
            show_message(
                this,
                QStringLiteral("저장한 파일을 열 프로그램을 찾지 못했습니다.\n파일은 다음 위치에 있습니다.\n%1")
                    .arg(where));
        accept();
        emit exportEnded(true);
        return;
    }
    // Not written whole: what was written is no export, and goes.
    dropFile();
    m_run.reset();
    if (how == long_read::Outcome::Stopped) {
        // The user's own stop (or the dialog closed): nothing to tell.
        if (isVisible())
            reject();
        emit exportEnded(false);
        return;
    }
    QString text = QStringLiteral("엑셀저장이 실패했습니다");
    if (!(run && run->fileFailed) && error.isValid())
        text += QLatin1Char('\n') + error_with_detail(QStringLiteral("자료를 읽지 못했습니다."), error);
    show_message(this, text, {}, QMessageBox::Ok, QMessageBox::Warning);
    accept();
    emit exportEnded(false);
}

void DataToExcelDialog::hideEvent(QHideEvent *event)
{
    // Hidden while it runs (the program ends and its reads are gone): no file stays.
    if (m_running) {
        m_running = false;
        dropFile();
        m_run.reset();
        unsetCursor();
        m_bcmdOk->setEnabled(true);
        emit exportEnded(false);
    }
    QDialog::hideEvent(event);
}

DataToExcelDialog::~DataToExcelDialog()
{
    if (m_running)
        dropFile();
}

// ---------------------------------------------------------------- openers

namespace {

void run_export(DataGrid *master, DataGrid *detail, const QString &title, const QString &detailTitle, bool withMemo,
                bool withTitles)
{
    DataToExcelDialog dialog(nullptr);
    dialog.setGrids(master, detail);
    dialog.cbTitle()->setChecked(withTitles);
    dialog.cbTomemo()->setChecked(withMemo);
    dialog.setTitles(title, detailTitle);
    dialog.exec();
}

} // namespace

void export_grid_to_excel(DataGrid *grid, const QString &title, bool withMemo, bool withTitles)
{
    run_export(grid, nullptr, title, QString(), withMemo, withTitles);
}

void open_excel_export(DataGrid *grid, const QString &title, bool withMemo, bool withTitles)
{
    export_grid_to_excel(grid, title, withMemo, withTitles);
}

void export_two_grids_to_excel(DataGrid *master, const QString &title, DataGrid *detail, const QString &detailTitle)
{
    run_export(master, detail, title, detailTitle, false, true);
}

void set_export_folder_picker(ExportFolderPicker picker)
{
    folder_picker() = std::move(picker);
}

QString spreadsheet_program()
{
    ProfileFile ini(system_path(QStringLiteral("address.ini")));
    return ini.readString(QStringLiteral("EXCEL_EXPORT"), QStringLiteral("spreadsheet_program")).trimmed();
}

bool open_in_spreadsheet(const QString &file, OpenFailed failed)
{
    const QString program = spreadsheet_program();
    if (program.isEmpty())
        return open_document(file, std::move(failed));
    // A bare name is looked up in the program folder, then on the PATH.
    QString path = program;
    if (QFileInfo(program).isRelative() && find_sibling_program(program).isEmpty()) {
        path = QStandardPaths::findExecutable(program);
        if (path.isEmpty())
            return false;
    }
    return bool(launch_program(path, QStringList{file}));
}

} // namespace quorvic
