/*
 * Shows the exit backup dialog and runs write_backup_zip on a pool thread. Showing starts a
 * one-second timer, and its timeout stops the timer and calls zipDatabaseFolder, which starts the
 * job and watches it with m_watcher. Progress callbacks from the worker are queued onto the
 * dialog's thread and move a label and a 0 to 1000 bar. When the future finishes, onFinished
 * stores the result and accepts. Close and Escape are refused while the timer or worker is active,
 * and run_auto_backup wraps it all in a modal exec.
 */
#include "shell/maintenance/backup_progress.h"

#include "base/clock.h"
#include "platform/program_folder.h"

#include <QCloseEvent>
#include <QPointer>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvic {

BackupProgress::BackupProgress(const QString &sourceFolder, const QString &targetFile,
                               std::optional<BackupDumpAccount> dump, QWidget *parent)
    : QDialog(parent)
    , m_source(sourceFolder)
    , m_target(targetFile)
    , m_dump(std::move(dump))
{
    setObjectName(QStringLiteral("frmAutoBackup"));
    setWindowTitle(QStringLiteral("백업중입니다 .. 잠시만 <<< << <"));
    // A single border with only the minimise button: the window closes itself.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint);
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    m_animation = new QLabel(this);
    m_animation->setObjectName(QStringLiteral("aniCopy"));
    m_animation->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(32, 32));
    top->addWidget(m_animation);
    auto *title = new QLabel(QStringLiteral("DATA를 자동 백업중입니다."), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    top->addWidget(title, 1);
    layout->addLayout(top);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("백업경로 :"), this), 0, 0);
    m_labBackuppath = new QLabel(this);
    m_labBackuppath->setObjectName(QStringLiteral("labBackuppath"));
    m_labBackuppath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(m_labBackuppath, 0, 1);
    m_labIng = new QLabel(QStringLiteral("[...]"), this);
    m_labIng->setObjectName(QStringLiteral("labIng"));
    m_labIng->setMinimumWidth(360);
    grid->addWidget(m_labIng, 1, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    m_pbIng = new QProgressBar(this);
    m_pbIng->setObjectName(QStringLiteral("pbIng"));
    // A range of 1000 shows progress in tenths of a percent, whatever the byte total.
    m_pbIng->setRange(0, 1000);
    m_pbIng->setValue(0);
    layout->addWidget(m_pbIng);

    m_timer.setObjectName(QStringLiteral("timeBackup"));
    // The timer repeats, but its handler stops it first, so it fires once per start.
    m_timer.setInterval(1000);
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_timer.stop();
        zipDatabaseFolder();
    });
    connect(&m_watcher, &QFutureWatcher<AutoBackupResult>::finished, this, &BackupProgress::onFinished);
}

BackupProgress::~BackupProgress()
{
    // A running backup is waited for before the members go. Events still queued afterwards find
    // the QPointer empty and are dropped.
    m_watcher.waitForFinished();
}

void BackupProgress::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    m_labBackuppath->setText(QDir::toNativeSeparators(auto_backup_folder()));
    // The timer starts only on the first show. It does not start while packing, nor after a
    // result, whether ok or an error, so a later show never packs again.
    if (!m_watcher.isRunning() && !m_result.ok && m_result.error.isEmpty())
        m_timer.start();
}

void BackupProgress::zipDatabaseFolder()
{
    if (m_watcher.isRunning())
        return;
    setWindowTitle(QStringLiteral("데이타 백업중 (압축)"));
    // The callback runs on the worker thread. It captures a QPointer rather than this, posts each
    // event with a queued call, and checks the pointer again on arrival.
    QPointer<BackupProgress> self(this);
    BackupProgressCallback progress = [self](BackupProgressKind kind, qint64 size, const QString &name) {
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(), [self, kind, size, name] {
                if (self)
                    self->onProgress(static_cast<int>(kind), size, name);
            },
            Qt::QueuedConnection);
    };
    // The arguments are copied into the task, so the worker does not read the dialog's members.
    m_watcher.setFuture(QtConcurrent::run(write_backup_zip, m_source, m_target, m_dump, progress));
}

void BackupProgress::onProgress(int kind, qint64 size, const QString &name)
{
    switch (static_cast<BackupProgressKind>(kind)) {
    case BackupProgressKind::TotalSize:
        // A zero total becomes 1, so the division below never divides by zero.
        m_total = qMax<qint64>(size, 1);
        m_doneBytes = 0;
        m_pbIng->setValue(0);
        break;
    case BackupProgressKind::NewFile:
        m_labIng->setText(name);
        break;
    case BackupProgressKind::Progress:
        m_doneBytes += size;
        // For example, 3000 of 12000 bytes gives 3000 * 1000 / 12000 = 250. The value is capped at
        // 1000 if files grew after being counted.
        m_pbIng->setValue(static_cast<int>(qMin<qint64>(1000, m_doneBytes * 1000 / qMax<qint64>(m_total, 1))));
        break;
    case BackupProgressKind::EndOfBatch:
        m_labIng->setText(QStringLiteral("[...]"));
        m_pbIng->setValue(0);
        break;
    }
}

void BackupProgress::onFinished()
{
    m_result = m_watcher.result();
    m_labIng->setText(QStringLiteral("[...]"));
    // Accepting ends the exec in run_auto_backup. The result was stored first, so it is there when
    // exec returns.
    accept();
}

void BackupProgress::closeEvent(QCloseEvent *event)
{
    // The same guard applies as in reject, covering the window's close request.
    if (m_watcher.isRunning() || m_timer.isActive())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void BackupProgress::reject()
{
    // Escape doesn't abandon a backup half-written.
    if (m_watcher.isRunning() || m_timer.isActive())
        return;
    QDialog::reject();
}

std::optional<AutoBackupResult> run_auto_backup(QWidget *owner, bool runsFromExternalDrive, int clientServerMode,
                                                int isEndAutoBackup, const QString &databaseAddressPath,
                                                std::optional<BackupDumpAccount> dump)
{
    // When no backup is due, nothing is shown and nullopt is returned.
    if (!should_run_auto_backup(runsFromExternalDrive, clientServerMode, isEndAutoBackup))
        return std::nullopt;
    // The current directory changes for the rest of the process and is not restored.
    QDir::setCurrent(program_folder());
    BackupProgress dialog(auto_backup_source_folder(databaseAddressPath),
                          auto_backup_target_file(Clock::today()), std::move(dump), owner);
    dialog.exec();
    // The result is copied out before the dialog is destroyed.
    return dialog.backupResult();
}

} // namespace quorvic
