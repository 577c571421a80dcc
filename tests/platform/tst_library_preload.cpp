// A library preloaded aside is in the process once the preload is over, and
// a library that isn't there leaves nothing behind and throws nothing.
#include "platform/library_preload.h"

#include <QtTest>

#include <dlfcn.h>

class TestLibraryPreload : public QObject
{
    Q_OBJECT

    static bool loaded(const QByteArray &soname) { return dlopen(soname.constData(), RTLD_NOW | RTLD_NOLOAD) != nullptr; }

private slots:
    void loadedOnceOver_data()
    {
        QTest::addColumn<QByteArray>("soname");
        QTest::addColumn<bool>("present");
        // The database driver's client, which nothing in this test loads otherwise.
        QTest::newRow("database client") << QByteArray("libmariadb.so.3") << true;
        QTest::newRow("missing") << QByteArray("libquorvic_nowhere.so.1") << false;
    }
    void loadedOnceOver()
    {
        QFETCH(QByteArray, soname);
        QFETCH(bool, present);
        QVERIFY(!loaded(soname));
        {
            quorvic::LibraryPreload preload(soname.constData());
        }
        QCOMPARE(loaded(soname), present);
    }
};

QTEST_APPLESS_MAIN(TestLibraryPreload)
#include "tst_library_preload.moc"
