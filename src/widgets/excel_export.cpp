#include "widgets/excel_export.h"

#include "base/clock.h"
#include "base/codepage.h"
#include "base/profile_file.h"
#include "data/field_types.h"
#include "data/record_set.h"
#include "platform/process_launch.h"
#include "platform/program_folder.h"
#include "widgets/data_grid.h"
#include "widgets/dialogs.h"
#include "widgets/grid_model.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlField>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvic {

namespace {

// Why the rows of the last export could not all be read (a property of the
// dialog).
constexpr char kReadError[] = "readError";

ExportFolderPicker &folder_picker()
{
    static ExportFolderPicker picker;
    return picker;
}

// Text columns this long are memo columns (TEXT and longer).
constexpr int kMemoLength = 65535;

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

void HtmlExportWriter::writeRow(const Table &table, int row)
{
    line(QStringLiteral("<tr>"));
    for (const ExportColumn &c : table.columns) {
        const QVariant v = table.records->value(row, c.field);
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

void DataToExcelDialog::bcmdCancelClick()
{
    m_cancel = true;
    if (!m_running)
        reject();
}

bool DataToExcelDialog::writeTable(QFileDevice &out, HtmlExportWriter &writer, DataGrid *grid, const QString &title,
                                   HtmlExportWriter::Pass pass)
{
    HtmlExportWriter::Table table;
    table.records = grid->recordSet();
    table.title = title;
    table.columns = export_columns(grid, m_cbTomemo->isChecked());
    m_labIng->setText(QStringLiteral("진행상태:"));
    RecordSet *rs = table.records;
    if (!rs || !rs->isOpen())
        return false;
    const bool currentOnly = pass == HtmlExportWriter::Pass::Master && m_detail;
    // Rows that can't all be read make no file: a part of the list would
    // pass for the whole of it.
    if ((pass == HtmlExportWriter::Pass::Master && !currentOnly && !rs->refresh()) || !rs->fetchAll()) {
        setProperty(kReadError, rs->lastError());
        return false;
    }
    const int count = rs->rowCount();
    m_cgIng->setRange(0, qMax(1, count));
    m_cgIng->setValue(0);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (pass == HtmlExportWriter::Pass::Master)
        writer.writeHead();
    writer.writeTableStart(table, pass);
    // The rows are read by position, so the list's current row (and the
    // detail rows that follow it) stay where they are.
    const int first = currentOnly ? qMax(0, rs->currentRow()) : 0;
    const int end = currentOnly ? qMin(first + 1, count) : count;
    for (int row = first; row < end; ++row) {
        writer.writeRow(table, row);
        m_cgIng->setValue(row - first + 1);
        m_labIng->setText(QStringLiteral("%1 / %2").arg(row - first + 1).arg(count));
        QCoreApplication::processEvents();
        if (m_cancel)
            break;
    }
    writer.writeTableEnd(pass);
    QApplication::restoreOverrideCursor();
    if (rs->rowReadsFailed()) { // rows written empty
        setProperty(kReadError, rs->lastError());
        return false;
    }
    return out.error() == QFileDevice::NoError;
}

bool DataToExcelDialog::bcmdOkClick()
{
    if (m_running || !m_master)
        return false;
    m_running = true;
    setProperty(kReadError, QString());
    m_bcmdOk->setEnabled(false);
    // A new file of this export's own, in the chosen folder or, when it
    // can't be made there, in the user's own export folder.
    const QString base = export_base_name(m_masterTitle);
    QFile out;
    const bool elsewhere = !open_new_file(out, m_tempFolder, base);
    bool ok = !elsewhere || open_new_file(out, own_export_folder(), base);
    m_fileName = ok ? QFileInfo(out.fileName()).absoluteFilePath() : QString();
    if (ok) {
        HtmlExportWriter writer(&out, m_detail != nullptr, m_cbTitle->isChecked(), m_masterTitle);
        ok = writeTable(out, writer, m_master, m_masterTitle, HtmlExportWriter::Pass::Master);
        if (ok && m_detail)
            ok = writeTable(out, writer, m_detail, m_detailTitle, HtmlExportWriter::Pass::Detail);
        out.close();
        ok = ok && out.error() == QFileDevice::NoError;
        // A file that was not written whole is no export: it goes.
        if (!ok) {
            out.remove();
            m_fileName.clear();
        }
    }
    m_running = false;
    if (!ok) {
        QString text = QStringLiteral("엑셀저장이 실패했습니다");
        const QString why = property(kReadError).toString();
        if (!why.isEmpty())
            text += QLatin1Char('\n') + why;
        show_message(this, text, {}, QMessageBox::Ok, QMessageBox::Warning);
        accept();
        return false;
    }
    const QString where = QDir::toNativeSeparators(m_fileName);
    if (elsewhere)
        show_message(this,
                     QStringLiteral("선택한 폴더에 저장할 수 없어 다음 위치에 저장했습니다.\n%1").arg(where));
    if (!open_in_spreadsheet(m_fileName))
        show_message(
            this,
            QStringLiteral("저장한 파일을 열 프로그램을 찾지 못했습니다.\n파일은 다음 위치에 있습니다.\n%1")
                .arg(where));
    accept();
    return true;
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

bool open_in_spreadsheet(const QString &file)
{
    const QString program = spreadsheet_program();
    if (program.isEmpty())
        return open_document(file);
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
