/*
 * Finds the storage bus under a path. The path's file-system device number is turned into a link
 * under the sys root, the link is resolved to the device's path, and the bus names in that path
 * decide. runs_from_external_drive applies this to the program folder and keeps the answer in an
 * atomic, so later calls skip the file-system work. The sys root sits behind a mutex because tests
 * may replace it while other threads read it.
 */
#include "platform/drive_kind.h"

#include "platform/program_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace quorvic {

namespace {

QMutex g_rootMutex;
QString g_sysRoot = QStringLiteral("/sys");
// 255: not yet known, 0: not external, 1: external.
std::atomic<int> g_external{255};

// For example, …/0000:00:14.0/usb2/2-1/2-1:1.0/host4/target4:0:0/4:0:0:0/block/sdb holds both usb2
// and host4, and the usb loop runs first, so it gives BusUsb rather than BusScsi.
int bus_from_device_path(const QString &devicePath)
{
    const QStringList parts = devicePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The bus nearest the disk decides: a USB enclosure holds an ATA or SCSI
    // disk, so usb and firewire are looked for before the disk's own bus.
    for (const QString &p : parts) {
        if (p.startsWith(QLatin1String("usb")))
            return BusUsb;
    }
    for (const QString &p : parts) {
        if (p.startsWith(QLatin1String("fw")) || p.contains(QLatin1String("firewire"))
            || p.contains(QLatin1String("ieee1394")))
            return Bus1394;
    }
    for (const QString &p : parts) {
        if (p.startsWith(QLatin1String("nvme")))
            return BusNvme;
    }
    for (const QString &p : parts) {
        if (p.startsWith(QLatin1String("ata")))
            return BusAta;
    }
    // Last resort: an ATA disk's path also has host and target parts, but the ata loop has already
    // matched it.
    for (const QString &p : parts) {
        if (p.startsWith(QLatin1String("host")) || p.startsWith(QLatin1String("target")))
            return BusScsi;
    }
    return BusUnknown;
}

} // namespace

void set_sys_root(const QString &root)
{
    QMutexLocker lock(&g_rootMutex);
    g_sysRoot = root.isEmpty() ? QStringLiteral("/sys") : root;
}

QString sys_root()
{
    QMutexLocker lock(&g_rootMutex);
    return g_sysRoot;
}

int drive_bus_type(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return BusUnknown;
    const unsigned maj = major(st.st_dev);
    const unsigned min = minor(st.st_dev);
    if (maj == 0) // overlay, tmpfs and other file systems without a block device
        return BusUnknown;
    // A file system on device 8:17 gives <root>/dev/block/8:17, a link into the device tree whose
    // target names the buses.
    const QString link = sys_root() + QStringLiteral("/dev/block/%1:%2").arg(maj).arg(min);
    const QFileInfo info(link);
    if (!info.exists())
        return BusUnknown;
    // This follows the link to its real path; it is empty when the target can't be resolved.
    const QString device = info.canonicalFilePath();
    if (device.isEmpty())
        return BusUnknown;
    return bus_from_device_path(device);
}

QString drive_bus_type_name(int busType)
{
    switch (busType) {
    case BusUnknown:
        return QStringLiteral("Unknow");
    case BusScsi:
        return QStringLiteral("Scsi");
    case BusAtapi:
        return QStringLiteral("Atapi");
    case BusAta:
        return QStringLiteral("Ata");
    case Bus1394:
        return QStringLiteral("1394");
    case BusSsa:
        return QStringLiteral("Ssa");
    case BusFibre:
        return QStringLiteral("Fibre");
    case BusUsb:
        return QStringLiteral("Usb");
    // BusNvme (17), which drive_bus_type can return, has no case of its own and ends here.
    default:
        return QStringLiteral("알수 없음");
    }
}

bool runs_from_external_drive()
{
    // 255, or any other value, falls through to a fresh lookup, whose answer is then stored.
    const int known = g_external.load();
    if (known == 0 || known == 1)
        return known == 1;
    const int bus = drive_bus_type(program_folder());
    const bool external = bus == BusUsb || bus == Bus1394;
    g_external = external ? 1 : 0;
    return external;
}

void reset_external_drive_cache()
{
    g_external = 255;
}

} // namespace quorvic
