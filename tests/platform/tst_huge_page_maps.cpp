// The password hash's work area is advised onto huge pages on the thread that
// asked for it, and nothing else any library maps changes: other sizes, file
// mappings, other threads, and the errors the kernel gives.
#include "platform/huge_page_maps.h"

#include <QFile>
#include <QtTest>

#include <cerrno>
#include <optional>
#include <thread>

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using MapFunction = void *(*)(void *, size_t, int, int, int, off_t);

// mmap as the libraries of the process find it: through the dynamic symbol
// table, the way the hashing library's own call goes.
MapFunction library_mmap()
{
    return reinterpret_cast<MapFunction>(dlsym(RTLD_DEFAULT, "mmap"));
}

// A line of what the kernel shows for the mapping that holds `area` (a new
// mapping may have been merged with its neighbour): "VmFlags:", "Rss:".
QByteArray smaps_field(const void *area, const QByteArray &field)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return "unreadable";
    const quintptr at = quintptr(area);
    bool inside = false;
    // A file of /proc has no size: read to the end, not to atEnd().
    const QList<QByteArray> lines = smaps.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const qsizetype dash = line.indexOf('-');
        const qsizetype space = line.indexOf(' ');
        bool isStart = false, isEnd = false;
        const quintptr start = dash > 0 && space > dash ? line.left(dash).toULongLong(&isStart, 16) : 0;
        const quintptr end = isStart ? line.mid(dash + 1, space - dash - 1).toULongLong(&isEnd, 16) : 0;
        if (isStart && isEnd)
            inside = start <= at && at < end;
        else if (inside && line.startsWith(field))
            return line.mid(field.size()).simplified();
    }
    return "not mapped";
}

QByteArray vm_flags(const void *area)
{
    return smaps_field(area, "VmFlags:");
}

// The mapping's memory in place, in KiB.
qint64 resident_kib(const void *area)
{
    return smaps_field(area, "Rss:").split(' ').value(0).toLongLong();
}

bool huge_page_advised(const void *area)
{
    return vm_flags(area).split(' ').contains("hg");
}

constexpr size_t kMiB = size_t(1) << 20;

} // namespace

class TestHugePageMaps : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A kernel without transparent huge pages refuses the advice: then
        // there is nothing to see.
        void *probe = ::mmap(nullptr, 4 * kMiB, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        QVERIFY(probe != MAP_FAILED);
        const int advised = ::madvise(probe, 4 * kMiB, MADV_HUGEPAGE);
        ::munmap(probe, 4 * kMiB);
        if (advised != 0)
            QSKIP("this kernel has no transparent huge pages");
        QVERIFY(library_mmap() != nullptr);
    }

    void onlyTheGuardedThreadsLargeAnonymousMaps_data()
    {
        QTest::addColumn<bool>("guarded");
        QTest::addColumn<bool>("otherThread");
        QTest::addColumn<int>("mebibytes");
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<bool>("huge");
        const int anonymous = MAP_PRIVATE | MAP_ANONYMOUS;
        const int populated = anonymous | MAP_POPULATE;
        QTest::newRow("the hash's area") << true << false << 64 << populated << true << true;
        QTest::newRow("not an even number of huge pages") << true << false << 33 << populated << true << true;
        QTest::newRow("large, not populated") << true << false << 32 << anonymous << true << true;
        QTest::newRow("read only") << true << false << 64 << populated << false << false;
        QTest::newRow("small") << true << false << 16 << populated << true << false;
        QTest::newRow("no guard") << false << false << 64 << populated << true << false;
        QTest::newRow("another thread") << true << true << 64 << populated << true << false;
    }
    void onlyTheGuardedThreadsLargeAnonymousMaps()
    {
        QFETCH(bool, guarded);
        QFETCH(bool, otherThread);
        QFETCH(int, mebibytes);
        QFETCH(int, flags);
        QFETCH(bool, writable);
        QFETCH(bool, huge);
        // Not a multiple of the page size either: the kernel rounds it up.
        const size_t length = size_t(mebibytes) * kMiB + (mebibytes % 2 ? 100 : 0);
        const int prot = writable ? PROT_READ | PROT_WRITE : PROT_READ;
        void *area = MAP_FAILED;
        {
            std::optional<quorvic::LargeMapsOnHugePages> guard;
            if (guarded)
                guard.emplace();
            auto map = [&] { area = library_mmap()(nullptr, length, prot, flags, -1, 0); };
            if (otherThread)
                std::thread(map).join();
            else
                map();
        }
        QVERIFY(area != MAP_FAILED);
        QVERIFY2(huge_page_advised(area) == huge, vm_flags(area).constData());
        // Populated as asked before the call returns.
        if ((flags & MAP_POPULATE) && writable)
            QCOMPARE_GE(resident_kib(area), qint64(length / 1024));
        // Zero-filled end to end, and writable where asked, whatever the
        // pages are.
        auto *bytes = static_cast<unsigned char *>(area);
        QCOMPARE(bytes[0] | bytes[length / 2] | bytes[length - 1], 0);
        if (writable) {
            bytes[0] = bytes[length - 1] = 0x5a;
            QCOMPARE(bytes[length - 1], 0x5a);
        }
        QCOMPARE(::munmap(area, length), 0);
    }

    void fileMapsAndErrorsPassThrough()
    {
        const quorvic::LargeMapsOnHugePages guard;
        MapFunction map = library_mmap();

        // A file of 64 MiB, mapped shared: the file's pages, never advised.
        QTemporaryFile file;
        QVERIFY(file.open());
        QVERIFY(file.resize(qint64(64 * kMiB)));
        void *mapped = map(nullptr, 64 * kMiB, PROT_READ | PROT_WRITE, MAP_SHARED, file.handle(), 0);
        QVERIFY(mapped != MAP_FAILED);
        QVERIFY(!huge_page_advised(mapped));
        static_cast<char *>(mapped)[0] = 'Q';
        QCOMPARE(::msync(mapped, 64 * kMiB, MS_SYNC), 0);
        QCOMPARE(::munmap(mapped, 64 * kMiB), 0);
        QCOMPARE(file.read(1), QByteArray("Q"));

        // The kernel's refusals come back as the C library gives them.
        errno = 0;
        QCOMPARE(map(nullptr, size_t(1) << 62, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0), MAP_FAILED);
        QCOMPARE(errno, ENOMEM);
        errno = 0;
        QCOMPARE(map(nullptr, 4096, PROT_READ, MAP_PRIVATE, file.handle(), 1), MAP_FAILED);
        QCOMPARE(errno, EINVAL);
        errno = 0;
        QCOMPARE(map(nullptr, 64 * kMiB, PROT_READ, MAP_PRIVATE, -1, 0), MAP_FAILED);
        QCOMPARE(errno, EBADF);
    }
};

QTEST_APPLESS_MAIN(TestHugePageMaps)
#include "tst_huge_page_maps.moc"
