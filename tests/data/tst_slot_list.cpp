#include "data/memory_aside.h"
#include "data/slot_list.h"

#include <QtTest>

#include <functional>

using namespace quorvic;

namespace {

// A list from names; "?" stands for a place not named yet.
SlotList make_list(const QStringList &names)
{
    SlotList list;
    for (const QString &n : names) {
        if (n == QLatin1String("?"))
            list.appendUnknown(1);
        else
            list.append(n);
    }
    return list;
}

// The list answers as the names say: every name at its first place, names
// it does not hold nowhere, the unknown places unknown, repeats as told.
void check_answers(const SlotList &list, const QStringList &names, bool repeats)
{
    QCOMPARE(list.size(), names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString &n = names.at(i);
        if (n == QLatin1String("?")) {
            QVERIFY2(list.isUnknown(i), qPrintable(QString::number(i)));
            continue;
        }
        QVERIFY(!list.isUnknown(i));
        QCOMPARE(list.at(i), n);
        QCOMPARE(list.indexOf(n), names.indexOf(n));
    }
    for (const QString &absent : {QStringLiteral("999999"), QStringLiteral("없는 키"), QStringLiteral("\x01" "77"),
                                  QStringLiteral("?")})
        if (!names.contains(absent))
            QCOMPARE(list.indexOf(absent), -1);
    QCOMPARE(list.hasRepeats(), repeats);
}

} // namespace

class TestSlotList : public QObject
{
    Q_OBJECT

private slots:
    void lookupsWhicheverWayTheListCame_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("repeats");
        QTest::newRow("number keys") << QStringList{QStringLiteral("3"), QStringLiteral("10"), QStringLiteral("0"),
                                                    QStringLiteral("42")}
                                     << false;
        QTest::newRow("text keys") << QStringList{QStringLiteral("b-1"), QStringLiteral("가나"), QStringLiteral("007"),
                                                  QStringLiteral("a")}
                                   << false;
        QTest::newRow("own names beside keys")
            << QStringList{QStringLiteral("\x01" "1"), QStringLiteral("5"), QStringLiteral("\x02" "1"),
                           QStringLiteral("x")}
            << false;
        QTest::newRow("places not named yet") << QStringList{QStringLiteral("7"), QStringLiteral("?"), QStringLiteral("?"),
                                                             QStringLiteral("k"), QStringLiteral("?")}
                                              << false;
        QTest::newRow("a number key twice") << QStringList{QStringLiteral("4"), QStringLiteral("8"), QStringLiteral("4")}
                                            << true;
        QTest::newRow("a text key twice, places between")
            << QStringList{QStringLiteral("?"), QStringLiteral("이름"), QStringLiteral("?"), QStringLiteral("이름")}
            << true;
    }

    // The index may be built where the list was made (a worker thread) and
    // travel with it; whatever way the list reaches its holder, its answers
    // are its own, never those of the list it replaced.
    void lookupsWhicheverWayTheListCame()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, repeats);
        const QStringList other{QStringLiteral("999999"), QStringLiteral("없는 키"), QStringLiteral("\x01" "77")};
        using Arrive = std::function<SlotList(SlotList &&)>;
        const QList<QPair<const char *, Arrive>> ways{
            {"as made", [](SlotList &&l) { return std::move(l); }},
            {"indexed, moved over an indexed list",
             [&other](SlotList &&l) {
                 l.hasRepeats();
                 SlotList held = make_list(other);
                 held.hasRepeats();
                 held = std::move(l);
                 return held;
             }},
            {"moved unindexed over an indexed list",
             [&other](SlotList &&l) {
                 SlotList held = make_list(other);
                 held.indexOf(other.first());
                 held = std::move(l);
                 return held;
             }},
            {"copied after indexing",
             [](SlotList &&l) {
                 l.hasRepeats();
                 SlotList copy;
                 copy = l;
                 return copy;
             }},
        };
        for (const auto &[what, arrive] : ways) {
            const SlotList list = arrive(make_list(names));
            check_answers(list, names, repeats);
            if (QTest::currentTestFailed())
                QFAIL(what);
        }
    }

    // A list moved away leaves an empty list behind that answers as empty
    // and takes names again; its old index is not taken for the new names.
    void movedFromAndClearedListsStartAfresh()
    {
        for (const bool large : {false, true}) {
            SlotList list;
            const int rows = large ? 300000 : 10;
            for (int i = 0; i < rows; ++i)
                list.appendNumber(i);
            list.append(QStringLiteral("t"));
            list.append(QStringLiteral("t"));
            QVERIFY(list.hasRepeats());
            QCOMPARE(list.indexOf(QStringLiteral("t")), qsizetype(rows));
            // Moved out by construction, and by assignment over a list.
            SlotList carried(std::move(list));
            QVERIFY(list.isEmpty());
            QVERIFY(!list.hasRepeats());
            QVERIFY(carried.hasRepeats());
            list = make_list({QStringLiteral("a"), QStringLiteral("b")});
            QVERIFY(!list.hasRepeats());
            list = std::move(carried);
            QVERIFY(carried.isEmpty());
            QVERIFY(!carried.hasRepeats());
            QCOMPARE(carried.indexOf(QStringLiteral("a")), qsizetype(-1));
            SlotList taken;
            taken = std::move(list);
            QVERIFY(taken.hasRepeats());
            QCOMPARE(taken.indexOf(QStringLiteral("b")), qsizetype(-1));
            QCOMPARE(taken.indexOf(QStringLiteral("5")), qsizetype(5));
            QVERIFY(list.isEmpty());
            QCOMPARE(list.indexOf(QStringLiteral("5")), qsizetype(-1));
            list.append(QStringLiteral("5"));
            QCOMPARE(list.indexOf(QStringLiteral("5")), qsizetype(0));
            QVERIFY(!list.hasRepeats());

            // Cleared (a large list's arrays freed aside): empty, and usable.
            taken.clear();
            QVERIFY(taken.isEmpty());
            QCOMPARE(taken.bytes(), qint64(0));
            QCOMPARE(taken.indexOf(QStringLiteral("t")), qsizetype(-1));
            taken.append(QStringLiteral("t"));
            taken.appendNumber(rows);
            QCOMPARE(taken.indexOf(QStringLiteral("t")), qsizetype(0));
            QCOMPARE(taken.at(1), QString::number(rows));
        }
        wait_released();
    }

    // A list whose count came before its keys holds a million places and a
    // few names: its index is sized for the names, not for the places.
    void indexOfMostlyUnknownPlacesStaysSmall()
    {
        SlotList list;
        list.append(QStringLiteral("1"));
        list.append(QStringLiteral("첫째"));
        list.appendUnknown(1000000);
        list.append(QStringLiteral("9"));
        const qint64 before = list.bytes();
        QCOMPARE(list.indexOf(QStringLiteral("9")), qsizetype(1000002));
        QCOMPARE(list.indexOf(QStringLiteral("첫째")), qsizetype(1));
        QVERIFY2(list.bytes() - before < 1024, qPrintable(QString::number(list.bytes() - before)));
        // Named later, one by one: every name is found.
        for (int i = 2; i < 1002; ++i)
            list.set(i, QString::number(100 + i));
        QCOMPARE(list.indexOf(QStringLiteral("1101")), qsizetype(1001));
        QCOMPARE(list.indexOf(QStringLiteral("102")), qsizetype(2));
        QVERIFY(!list.hasRepeats());
    }

    // Places inserted in room made beforehand (the count's thread makes it)
    // give the same list as places inserted in place, text keys included;
    // room too small is passed over.
    void unknownPlacesInRoomMadeAside_data()
    {
        QTest::addColumn<QStringList>("held");
        QTest::addColumn<int>("pos");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("room");
        const QStringList mixed{QStringLiteral("1"), QStringLiteral("첫째"), QStringLiteral("7"),
                                QStringLiteral("마지막")};
        QTest::newRow("after the rows held") << mixed << 4 << 5 << 20;
        QTest::newRow("before the last rows") << mixed << 2 << 5 << 9;
        QTest::newRow("at the start") << mixed << 0 << 3 << 7;
        QTest::newRow("room too small") << mixed << 2 << 5 << 8;
        QTest::newRow("no room") << mixed << 2 << 5 << 0;
    }
    void unknownPlacesInRoomMadeAside()
    {
        QFETCH(QStringList, held);
        QFETCH(int, pos);
        QFETCH(int, count);
        QFETCH(int, room);
        QStringList names = held;
        for (int i = 0; i < count; ++i)
            names.insert(pos, QStringLiteral("?"));
        SlotList made;
        made.appendUnknown(room);
        SlotList list = make_list(held);
        QCOMPARE(list.indexOf(held.last()), held.size() - 1); // an index to be made anew
        list.insertUnknown(pos, count, std::move(made));
        check_answers(list, names, false);
        // Named afterwards like any place.
        list.set(pos, QStringLiteral("새 키"));
        QCOMPARE(list.indexOf(QStringLiteral("새 키")), qsizetype(pos));
    }

    // Jobs given to the release thread run in the order given, and
    // wait_released() returns once all of them ran.
    void releasesRunInOrder()
    {
        QList<int> order;
        QMutex lock;
        for (int i = 0; i < 50; ++i)
            release_aside([i, &order, &lock] {
                QMutexLocker l(&lock);
                order.append(i);
            });
        wait_released();
        QMutexLocker l(&lock);
        QCOMPARE(order.size(), 50);
        for (int i = 0; i < 50; ++i)
            QCOMPARE(order.at(i), i);
    }
};

QTEST_GUILESS_MAIN(TestSlotList)
#include "tst_slot_list.moc"
