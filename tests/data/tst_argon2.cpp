// The password hash's own Argon2 rounds give libargon2's and libsodium's
// results byte for byte, on each vector unit's rounds and on the portable
// ones.

#include "data/argon2.h"

#include <QtTest>

#include <argon2.h>
#include <sodium.h>

#include <cstdlib>
#include <memory>

using namespace quorvic;

namespace {

// A deleter that calls std::free, paired with std::aligned_alloc below so that the unique_ptr
// releases the work area with the matching call.
struct FreeArea
{
    void operator()(uint8_t *p) const { std::free(p); }
};

// The size comes from argon2::work_area_bytes for these costs, and the memory is allocated 64-byte
// aligned. A size of zero yields a null pointer instead of an allocation.
std::unique_ptr<uint8_t, FreeArea> area_for(uint32_t memoryKiB, uint32_t lanes)
{
    const size_t bytes = argon2::work_area_bytes(memoryKiB, lanes);
    return std::unique_ptr<uint8_t, FreeArea>(bytes ? static_cast<uint8_t *>(std::aligned_alloc(64, bytes)) : nullptr);
}

// Runs the program's own argon2::hash with a freshly allocated work area. A refusal comes back as
// an empty array, which the caller's size comparison then catches.
QByteArray ours(argon2::Type type, uint32_t passes, uint32_t memoryKiB, uint32_t lanes, const QByteArray &password,
                const QByteArray &salt, int outLength)
{
    auto area = area_for(memoryKiB, lanes);
    QByteArray out(outLength, '\x5a');
    const bool made = argon2::hash(type, passes, memoryKiB, lanes, reinterpret_cast<const uint8_t *>(password.data()),
                                   size_t(password.size()), reinterpret_cast<const uint8_t *>(salt.data()),
                                   size_t(salt.size()), reinterpret_cast<uint8_t *>(out.data()), size_t(outLength),
                                   area.get());
    return made ? out : QByteArray();
}

} // namespace

class TestArgon2 : public QObject
{
    Q_OBJECT

private slots:
    // libsodium's init returns 1 when already initialised and -1 on failure, so any value of 0 or
    // more passes.
    void initTestCase() { QVERIFY(sodium_init() >= 0); }

    // Each rounds kind this processor supports gets one row per cost and one empty-password row,
    // so the row count depends on the machine. Without AVX-512 but with AVX2, that is 2 × 11 = 22
    // rows.
    void sameAsTheLibraries_data()
    {
        QTest::addColumn<int>("rounds");
        QTest::addColumn<int>("type"); // 1 argon2i, 2 argon2id
        QTest::addColumn<int>("passes");
        QTest::addColumn<int>("memoryKiB");
        QTest::addColumn<int>("lanes");
        QTest::addColumn<int>("outLength");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("salt");
        struct Costs
        {
            const char *name;
            int type, passes, memoryKiB, lanes, outLength;
        };
        // The program's own costs, the smallest area, areas that are not a
        // multiple of four blocks a lane, several lanes (other lanes'
        // blocks referred to), more than one address block a segment, and
        // the long form of the final hash (over 64 bytes).
        const Costs costs[] = {
            {"id 64 MiB t2", 2, 2, 65536, 1, 32},
            {"i 32 MiB t4", 1, 4, 32768, 1, 32},
            {"id smallest", 2, 1, 8, 1, 16},
            {"i smallest", 1, 1, 8, 1, 16},
            {"id odd area", 2, 3, 37, 1, 32},
            {"id 3 lanes", 2, 2, 100, 3, 32},
            {"i 4 lanes", 1, 3, 2048, 4, 64},
            {"id 4 lanes 1 MiB", 2, 1, 1024, 4, 32},
            {"id long tag", 2, 2, 256, 2, 100},
            {"i long tag", 1, 1, 512, 1, 1024},
        };
        // The Hangul characters make the UTF-8 password multi-byte, not plain ASCII.
        const QByteArray password = QStringLiteral("비밀pw12").toUtf8();
        const std::pair<argon2::Rounds, const char *> rounds[] = {
            {argon2::Rounds::Avx512, "AVX-512"}, {argon2::Rounds::Avx2, "AVX2"}, {argon2::Rounds::Portable, "portable"}};
        for (const auto &[r, roundsName] : rounds) {
            if (!argon2::rounds_available(r)) {
                qInfo("this processor has no %s rounds to check", roundsName);
                continue;
            }
            for (const Costs &c : costs) {
                // The rounds kind is stored as an int and turned back into argon2::Rounds in the
                // test.
                QTest::addRow("%s, %s", roundsName, c.name)
                    << int(r) << c.type << c.passes << c.memoryKiB << c.lanes << c.outLength << password
                    << QByteArray("0123456789abcdef");
            }
            // An 8-byte salt fails libsodium's 16-byte condition, so this row is compared with
            // libargon2 only.
            QTest::addRow("%s, empty password, 8-byte salt", roundsName)
                << int(r) << 2 << 2 << 1024 << 1 << 32 << QByteArray() << QByteArray("saltsalt");
        }
    }
    void sameAsTheLibraries()
    {
        QFETCH(int, rounds);
        QFETCH(int, type);
        QFETCH(int, passes);
        QFETCH(int, memoryKiB);
        QFETCH(int, lanes);
        QFETCH(int, outLength);
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, salt);
        // The guard restores the best rounds even when a check returns early, so no later row or
        // test runs on a forced choice.
        QVERIFY(argon2::use_rounds(argon2::Rounds(rounds)));
        auto restore = qScopeGuard([] { argon2::use_best_rounds(); });

        const QByteArray mine = ours(argon2::Type(type), uint32_t(passes), uint32_t(memoryKiB), uint32_t(lanes),
                                     password, salt, outLength);
        // A refused hash returns empty from ours, so this size check is what reveals the refusal.
        QCOMPARE(mine.size(), outLength);

        QByteArray theirs(outLength, '\0');
        // No secret and no associated data are passed (nullptr, 0), and version 1.3 matches what
        // the program's hash is compared against.
        QCOMPARE(argon2_hash(uint32_t(passes), uint32_t(memoryKiB), uint32_t(lanes), password.constData(),
                             size_t(password.size()), salt.constData(), size_t(salt.size()), theirs.data(),
                             size_t(outLength), nullptr, 0, type == 1 ? Argon2_i : Argon2_id, ARGON2_VERSION_13),
                 int(ARGON2_OK));
        QCOMPARE(mine.toHex(), theirs.toHex());

        // libsodium takes one lane, 16-byte salts and, for argon2i, three
        // passes or more.
        if (lanes == 1 && salt.size() == crypto_pwhash_SALTBYTES && (type == 2 || passes >= 3)) {
            QByteArray sodium(outLength, '\0');
            // crypto_pwhash takes memory in bytes, so 65536 KiB becomes 67,108,864. Of the costs,
            // "i smallest" and "i long tag" run one pass and never reach this call.
            QCOMPARE(crypto_pwhash(reinterpret_cast<unsigned char *>(sodium.data()), quint64(outLength),
                                   password.constData(), quint64(password.size()),
                                   reinterpret_cast<const unsigned char *>(salt.constData()), quint64(passes),
                                   size_t(memoryKiB) * 1024,
                                   type == 1 ? crypto_pwhash_ALG_ARGON2I13 : crypto_pwhash_ALG_ARGON2ID13),
                     0);
            QCOMPARE(mine.toHex(), sodium.toHex());
        }
    }

    // Costs that Argon2 does not take make no hash and write nothing.
    void refusesWhatArgon2DoesNotTake_data()
    {
        QTest::addColumn<int>("passes");
        QTest::addColumn<int>("memoryKiB");
        QTest::addColumn<int>("lanes");
        QTest::addColumn<int>("saltLength");
        QTest::addColumn<int>("outLength");
        // Each row breaks exactly one rule; the other values are valid.
        QTest::newRow("no pass") << 0 << 64 << 1 << 16 << 32;
        QTest::newRow("no lane") << 2 << 64 << 0 << 16 << 32;
        // 31 KiB over 4 lanes is under 8 KiB a lane, since 32 KiB would be the least that 4 lanes
        // accept.
        QTest::newRow("less than 8 KiB a lane") << 2 << 31 << 4 << 16 << 32;
        QTest::newRow("salt under 8 bytes") << 2 << 64 << 1 << 7 << 32;
        QTest::newRow("hash under 16 bytes") << 2 << 64 << 1 << 16 << 15;
    }
    void refusesWhatArgon2DoesNotTake()
    {
        QFETCH(int, passes);
        QFETCH(int, memoryKiB);
        QFETCH(int, lanes);
        QFETCH(int, saltLength);
        QFETCH(int, outLength);
        // No row names more than 64 KiB, the size of this shared aligned area.
        alignas(64) static uint8_t area[64 * 1024];
        const QByteArray salt(saltLength, 's');
        QByteArray out(outLength, '\x5a');
        QVERIFY(!argon2::hash(argon2::Type::id, uint32_t(passes), uint32_t(memoryKiB), uint32_t(lanes),
                              reinterpret_cast<const uint8_t *>("pw"), 2,
                              reinterpret_cast<const uint8_t *>(salt.data()), size_t(saltLength),
                              reinterpret_cast<uint8_t *>(out.data()), size_t(outLength), area));
        // The buffer still holding its 0x5a fill shows that a refusal wrote no byte.
        QCOMPARE(out, QByteArray(outLength, '\x5a'));
    }
};

// The tests need no widgets, so a core application is enough.
QTEST_GUILESS_MAIN(TestArgon2)
#include "tst_argon2.moc"
