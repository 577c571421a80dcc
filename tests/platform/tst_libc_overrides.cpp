// The program defines no function of the C library. A definition of one
// (mmap, malloc and the like) in the program or a module it loads replaces
// the C library's for the whole process: for every library, the sanitizers'
// own interceptors included, and before the sanitizers' runtime has started
// (a ThreadSanitizer build then dies before its first line). The names the
// C library exports are read from the C library this test runs with, and
// the program's from its object files, its executable and its modules.
#include <QProcess>
#include <QSet>
#include <QtTest>

#include <dlfcn.h>
#include <gnu/libc-version.h>

namespace {

struct Symbols
{
    // Defined function name -> where (the archive's member, or the file).
    QHash<QString, QString> functions;
    QString error;
};

// The global functions `file` defines (its dynamic ones with `dynamic`), as
// the toolchain's nm lists them: code (T), weak code (W) and indirect
// functions (i). The names of an archive's members head their lines.
Symbols defined_functions(const QString &file, bool dynamic)
{
    Symbols out;
    QProcess nm;
    QStringList args{QStringLiteral("--defined-only"), QStringLiteral("--extern-only")};
    if (dynamic)
        args << QStringLiteral("--dynamic");
    nm.start(QStringLiteral(QUORVIC_NM), args << file);
    if (!nm.waitForFinished(120000) || nm.exitStatus() != QProcess::NormalExit || nm.exitCode() != 0) {
        out.error = QStringLiteral("nm %1: %2").arg(file, QString::fromLocal8Bit(nm.readAllStandardError()));
        return out;
    }
    QString where = file;
    const QList<QByteArray> lines = nm.readAllStandardOutput().split('\n');
    for (const QByteArray &raw : lines) {
        const QString line = QString::fromLocal8Bit(raw).trimmed();
        if (line.endsWith(QLatin1Char(':'))) {
            where = line.chopped(1);
            continue;
        }
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() < 2)
            continue;
        const QString type = parts.at(parts.size() - 2);
        if (type != QLatin1String("T") && type != QLatin1String("W") && type != QLatin1String("i"))
            continue;
        // A dynamic symbol carries its version: "mmap@@GLIBC_2.2.5".
        QString name = parts.last();
        name.truncate(name.indexOf(QLatin1Char('@')) < 0 ? name.size() : name.indexOf(QLatin1Char('@')));
        out.functions.insert(name, where);
    }
    return out;
}

// The C library this process runs with.
QString c_library()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&gnu_get_libc_version), &info) || !info.dli_fname)
        return {};
    return QString::fromLocal8Bit(info.dli_fname);
}

} // namespace

class TestLibcOverrides : public QObject
{
    Q_OBJECT
    QSet<QString> m_libc;

private slots:
    void initTestCase()
    {
        const QString libc = c_library();
        QVERIFY2(!libc.isEmpty(), "the C library was not found");
        const Symbols s = defined_functions(libc, true);
        QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
        m_libc = QSet<QString>(s.functions.keyBegin(), s.functions.keyEnd());
        // What it exports, or nm did not read it as it should.
        for (const char *name : {"mmap", "mmap64", "malloc", "free", "pthread_create"})
            QVERIFY2(m_libc.contains(QLatin1String(name)), name);
    }

    void noCLibraryFunctionDefined_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("dynamic");
        QTest::newRow("program library") << QStringLiteral(QUORVIC_LIBRARY) << false;
        QTest::newRow("program") << QStringLiteral(QUORVIC_PROGRAM) << false;
        QTest::newRow("browser plugin") << QStringLiteral(QUORVIC_BROWSER_PLUGIN) << true;
        QTest::newRow("sound module") << QStringLiteral(QUORVIC_SOUND_MODULE_FILE) << true;
    }
    void noCLibraryFunctionDefined()
    {
        QFETCH(QString, file);
        QFETCH(bool, dynamic);
        const Symbols s = defined_functions(file, dynamic);
        QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
        QVERIFY2(!s.functions.isEmpty(), "nm listed nothing");
        // A sanitizer runtime linked into the executable defines its
        // interceptors there by design; the program's own code is then
        // checked in its library.
        for (const char *runtime : {"__asan_init", "__tsan_init"})
            if (s.functions.contains(QLatin1String(runtime)))
                QSKIP("the executable holds a sanitizer's runtime");
        QStringList replaced;
        for (auto it = s.functions.cbegin(); it != s.functions.cend(); ++it)
            if (m_libc.contains(it.key()))
                replaced << QStringLiteral("%1 (%2)").arg(it.key(), it.value());
        replaced.sort();
        QVERIFY2(replaced.isEmpty(), qPrintable(replaced.join(QLatin1String(", "))));
    }
};

QTEST_GUILESS_MAIN(TestLibcOverrides)
#include "tst_libc_overrides.moc"
