/*
 * Collects system description texts and shows them in a dialog. gather_system_info builds each
 * line from QSysInfo, the bus lookup for the root path and the APPDATA value. SystemInfoDialog
 * creates one selectable label per line and fills them through fillSystemInfo, at construction and
 * on each press of the refresh button. The open-folder button reads the folder back from its
 * label, so it acts on whatever was last filled.
 */
#include "shell/maintenance/system_info_dialog.h"

#include "platform/drive_kind.h"
#include "platform/process_launch.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QSysInfo>
#include <QVBoxLayout>

namespace quorvic {

SystemInfoText gather_system_info()
{
    SystemInfoText t;
    t.system = QStringLiteral("System:  ") + QSysInfo::prettyProductName();
    // The kernel's "major.minor.patch-extra".
    const QString kernel = QSysInfo::kernelVersion();
    // Only the part before the first '-' is split on dots. "6.8.12-arch1" gives 6, 8 and 12, and
    // missing parts fall back to "0".
    const QStringList parts = kernel.section(u'-', 0, 0).split(u'.');
    t.version = QStringLiteral("Version: %1.%2").arg(parts.value(0, QStringLiteral("0")), parts.value(1, QStringLiteral("0")));
    // A non-numeric third part becomes 0 through toInt, and the result keeps only its low 16 bits.
    t.build = QStringLiteral("Build:  %1").arg(parts.value(2, QStringLiteral("0")).toInt() & 0xFFFF);
    t.info = QStringLiteral("System Info:  '%1 %2'").arg(QSysInfo::kernelType(), kernel);
    t.driveType = QStringLiteral("Drive Type: ") + drive_bus_type_name(drive_bus_type(QDir::rootPath()));
    // qEnvironmentVariable returns empty for an unset variable, which triggers the fallback.
    QString appData = qEnvironmentVariable("APPDATA");
    if (appData.isEmpty())
        appData = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // A path longer than 260 characters is shown cut, and then fails the isDir check in
    // sbAppdataClick.
    t.appData = appData.left(260);
    return t;
}

SystemInfoDialog::SystemInfoDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmGet_system_info"));
    setWindowTitle(QStringLiteral("현재 시스템 정보 알아보기"));

    auto *layout = new QVBoxLayout(this);
    // Labels are added in call order, so the order of the make calls is the order on screen.
    auto make = [this, layout](const char *name) {
        auto *label = new QLabel(this);
        label->setObjectName(QLatin1String(name));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(label);
        return label;
    };
    m_labSystem = make("labSystem");
    m_labVersion = make("labVersion");
    m_labBuild = make("labBuild");
    m_labInfo = make("labSysteminfo");
    layout->addSpacing(6);
    m_labDrive = make("labDrivetype");
    layout->addSpacing(6);

    auto *env = new QGridLayout;
    env->addWidget(new QLabel(QStringLiteral("환경변수 :"), this), 0, 0);
    env->addWidget(new QLabel(QStringLiteral("( AppData )"), this), 1, 0);
    m_labAppdata = new QLabel(this);
    m_labAppdata->setObjectName(QStringLiteral("labAppdata"));
    m_labAppdata->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The label spans both rows beside the two captions.
    env->addWidget(m_labAppdata, 0, 1, 2, 1);
    auto *open = new QPushButton(QStringLiteral("폴더 열기"), this);
    open->setObjectName(QStringLiteral("sbAppdata"));
    open->setAutoDefault(false);
    env->addWidget(open, 0, 2, 2, 1);
    env->setColumnStretch(1, 1);
    layout->addLayout(env);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *refill = new QPushButton(QStringLiteral("시스템정보"), this);
    refill->setObjectName(QStringLiteral("bcmdSysteminfo"));
    refill->setAutoDefault(false);
    auto *close = new QPushButton(QStringLiteral("닫기"), this);
    close->setObjectName(QStringLiteral("bcmdClose"));
    buttons->addWidget(refill);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    connect(open, &QPushButton::clicked, this, &SystemInfoDialog::sbAppdataClick);
    connect(refill, &QPushButton::clicked, this, &SystemInfoDialog::fillSystemInfo);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // The labels are filled at construction, so they are never empty when shown.
    fillSystemInfo();
}

void SystemInfoDialog::fillSystemInfo()
{
    const SystemInfoText t = gather_system_info();
    m_labSystem->setText(t.system);
    m_labVersion->setText(t.version);
    m_labBuild->setText(t.build);
    m_labInfo->setText(t.info);
    m_labDrive->setText(t.driveType);
    m_labAppdata->setText(QDir::toNativeSeparators(t.appData));
}

void SystemInfoDialog::sbAppdataClick()
{
    // Native separators are converted back, so the shown text is what gets checked. An empty or
    // missing folder opens nothing.
    const QString folder = QDir::fromNativeSeparators(m_labAppdata->text());
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        open_document(folder);
}

} // namespace quorvic
