// The external-drive test: the bus of the program folder's block device,
// read from a /sys tree laid out by the test.
#include "platform/drive_kind.h"
#include "platform/program_folder.h"
#include "support/temp_program_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace quorvic;

// Checks drive_bus_type, runs_from_external_drive and drive_bus_type_name against fake /sys trees.
// set_sys_root points the lookup at a tree, and reset_external_drive_cache drops the kept answer;
// cleanup restores both after every test so that no test sees another's answer.
class TestDriveKind : public QObject
{
    Q_OBJECT
private:
    // Gives program_folder() a folder on a real file system; the device number of that file system
    // becomes the link name in every fake tree.
    qtest::TempProgramFolder m_home;
    QString m_devNumber; // "MAJ:MIN" of the program folder's file system

    // A /sys tree whose entry for the program folder's device points at devicePath.
    bool makeSysRoot(const QTemporaryDir &root, const QString &devicePath)
    {
        // Every tree gets a "removable" file containing 1, including the ATA and NVMe rows that
        // must not be external, so those rows show that this flag alone does not make a drive
        // external.
        const QString target = root.path() + QStringLiteral("/devices/") + devicePath;
        if (!QDir().mkpath(target) || !QDir().mkpath(root.path() + QStringLiteral("/dev/block")))
            return false;
        QFile removable(target + QStringLiteral("/removable"));
        if (!removable.open(QIODevice::WriteOnly))
            return false;
        removable.write("1\n");
        removable.close();
        // The relative link mirrors /sys: dev/block/MAJ:MIN resolves through ../../devices to the
        // device path inside the same root.
        return QFile::link(QStringLiteral("../../devices/") + devicePath,
                           root.path() + QStringLiteral("/dev/block/") + m_devNumber);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(program_folder()).constData(), &st), 0);
        // A major number of 0 means the folder's file system has no block device, so there is no
        // /sys entry to fake.
        if (major(st.st_dev) == 0)
            QSKIP("the temporary folder has no block device here");
        // Formatted as in /sys, for example "8:1" for major 8 and minor 1.
        m_devNumber = QStringLiteral("%1:%2").arg(major(st.st_dev)).arg(minor(st.st_dev));
    }
    void cleanup()
    {
        set_sys_root(QString());
        reset_external_drive_cache();
    }

    void busOfDevice_data()
    {
        QTest::addColumn<QString>("devicePath");
        QTest::addColumn<int>("bus");
        QTest::addColumn<bool>("external");
        // The expected bus comes from the segments of the device path: USB and FireWire count as
        // external, ATA and NVMe as internal, and the virtio path gives no known bus.
        QTest::newRow("usb stick") << "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb/sdb1"
                                   << int(BusUsb) << true;
        QTest::newRow("firewire disk") << "pci0000:00/0000:00:1e.0/0000:05:00.0/fw1/fw1.0/host7/target7:0:0/7:0:0:0/block/sdc"
                                       << int(Bus1394) << true;
        QTest::newRow("sata disk") << "pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/block/sda/sda2"
                                   << int(BusAta) << false;
        QTest::newRow("nvme") << "pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0/nvme0n1/nvme0n1p2" << int(BusNvme)
                              << false;
        QTest::newRow("virtio") << "pci0000:00/0000:00:02.0/virtio1/block/vda" << int(BusUnknown) << false;
    }
    void busOfDevice()
    {
        QFETCH(QString, devicePath);
        QFETCH(int, bus);
        QFETCH(bool, external);
        QTemporaryDir root;
        QVERIFY(makeSysRoot(root, devicePath));
        set_sys_root(root.path());
        QCOMPARE(drive_bus_type(program_folder()), bus);
        // Dropped here so that runs_from_external_drive reads this row's tree rather than keeping
        // an earlier answer.
        reset_external_drive_cache();
        QCOMPARE(runs_from_external_drive(), external);
    }

    void noEntryIsUnknown()
    {
        QTemporaryDir root;
        set_sys_root(root.path());
        // With no dev/block entry, and likewise for a path that does not exist, the bus is unknown
        // and the drive is not external.
        QCOMPARE(drive_bus_type(program_folder()), int(BusUnknown));
        QCOMPARE(drive_bus_type(QStringLiteral("/no/such/path")), int(BusUnknown));
        QVERIFY(!runs_from_external_drive());
    }

    void answerIsKeptForTheRun()
    {
        QTemporaryDir usb;
        QVERIFY(makeSysRoot(usb, QStringLiteral("pci0000:00/usb1/1-1/host3/target3:0:0/3:0:0:0/block/sdb")));
        // Together these steps show that the first answer, yes or no, is kept until
        // reset_external_drive_cache, whatever the /sys root says later.
        set_sys_root(usb.path());
        QVERIFY(runs_from_external_drive());
        QTemporaryDir ata;
        QVERIFY(makeSysRoot(ata, QStringLiteral("pci0000:00/ata1/host0/target0:0:0/0:0:0:0/block/sda")));
        set_sys_root(ata.path());
        QVERIFY(runs_from_external_drive()); // asked once, whatever the drive says later
        reset_external_drive_cache();
        QVERIFY(!runs_from_external_drive());
        set_sys_root(usb.path());
        QVERIFY(!runs_from_external_drive()); // a "no" is kept as well
    }

    void names_data()
    {
        QTest::addColumn<int>("bus");
        QTest::addColumn<QString>("name");
        // Buses 0 to 7 are expected to map by index to these names. BusNvme and the value 8 both
        // expect one shared name.
        const char *names[] = {"Unknow", "Scsi", "Atapi", "Ata", "1394", "Ssa", "Fibre", "Usb"};
        for (int i = 0; i < 8; ++i)
            QTest::newRow(names[i]) << i << QString::fromLatin1(names[i]);
        QTest::newRow("nvme") << int(BusNvme) << QStringLiteral("알수 없음");
        QTest::newRow("8") << 8 << QStringLiteral("알수 없음");
    }
    void names()
    {
        QFETCH(int, bus);
        QFETCH(QString, name);
        QCOMPARE(drive_bus_type_name(bus), name);
    }
};

QTEST_MAIN(TestDriveKind)
#include "tst_drive_kind.moc"
