// The print setup dialog on prnsetup.ini fixtures in a temp program folder:
// defaults and the parcel rule, the start fields' clamps and digits, the
// sheet cells, "기본값 읽기" without saving, the zipcode position buttons and
// the file the save writes.
#include "support/screenshots.h"
#include "support/temp_program_folder.h"
#include "support/widget_lookup.h"

#include "printing/windows/print_setup_dialog.h"
#include "settings/print_setup.h"

#include <QApplication>
#include <QButtonGroup>
#include <QRegularExpression>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace quorvic;
using qtest::child;

namespace {

// Relative path of the setup file inside the temp program folder. Tests write fixtures to it
// before opening the dialog and read it back after a save or close.
const QString kIni = QStringLiteral("system/prnsetup.ini");

QString field(QWidget *w, const char *name)
{
    auto *e = child<QLineEdit>(w, name);
    return e ? e->text() : QStringLiteral("<none>");
}

} // namespace

// QTest calls init before and cleanup after every test function and every data row. Each row
// therefore gets its own empty program folder, and a file saved by one row never feeds the next.
class TestPrintSetupDialog : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // A fresh folder per row. The isValid check stops the row at once if the folder could not
        // be made, before any dialog reads from it.
        m_home = std::make_unique<qtest::TempProgramFolder>();
        QVERIFY(m_home->isValid());
    }
    // Dropping the pointer ends the folder's lifetime before the next init makes another.
    void cleanup() { m_home.reset(); }

    // The fixture has only a [PRN_TITLE] section and no setup section, so every value below comes
    // from the dialog's built-in defaults. These include the parcel height of 255 that the parcel
    // rule falls back to.
    void noSectionGivesDefaultsAndParcelRule()
    {
        // Fixtures use CRLF line endings and UTF-8 Korean text, written as raw bytes.
        QVERIFY(m_home->writeFile(kIni, "[PRN_TITLE]\r\nmode1_prn_title=전화\r\n"));
        PrintSetupDialog dialog;
        dialog.show();
        // Name and text pairs are kept as UTF-8 C strings, so each text is converted with fromUtf8
        // when compared. Otherwise the Korean defaults such as the honorific would not match.
        const struct
        {
            const char *name;
            const char *text;
        } expected[] = {
            {"edTop0", "15"},   {"edLeft0", "15"},    {"edRight0", "15"}, {"edBottom0", "15"},
            {"edTop1", "14"},   {"edHeight1", "113"}, {"edSpace1", "2.5"}, {"edHeight2", "128"},
            {"edSpace2", "2"},  {"edTop3", "15"},     {"edBottom3", "10"}, {"edLeft3", "5"},
            {"edRight3", "5"},  {"edSpace3", "2"},    {"edHeight3", "255"}, {"edStart1", "1"},
            {"edStart2", "1"},  {"edStart3", "1"},    {"edPrnbottom", "Pellridge"}, {"edJonching_office", "귀하"},
        };
        for (const auto &e : expected)
            QCOMPARE(field(&dialog, e.name), QString::fromUtf8(e.text));
        // QVERIFY2 reports the box's name, so a failure shows which checkbox was unchecked.
        for (const char *box : {"cbBoderline1", "cbBoderline2", "cbBoderline3", "cbNamespace"})
            QVERIFY2(child<QCheckBox>(&dialog, box)->isChecked(), box);
        QVERIFY(!child<QCheckBox>(&dialog, "cbNo_officeinfo")->isChecked());
        QVERIFY(child<QRadioButton>(&dialog, "rbAddr")->isChecked());
        QCOMPARE(child<QComboBox>(&dialog, "cbFont0")->currentText(), QStringLiteral("굴림체"));
        QCOMPARE(child<QSlider>(&dialog, "tbFontsize_names")->value(), 10);
        QCOMPARE(child<QSlider>(&dialog, "tbFontsize_namel")->value(), 14);
        QCOMPARE(child<QSlider>(&dialog, "tbFontsize_dutys")->value(), 8);
        // Takes one picture per tab of the six-tab pcConfig widget. save_shot returns false on
        // failure, so a picture that cannot be written fails the test.
        for (int tab = 0; tab < 6; ++tab) {
            child<QTabWidget>(&dialog, "pcConfig")->setCurrentIndex(tab);
            QVERIFY(qtest::save_shot(&dialog, QStringLiteral("frmPrnCfg-%1.png").arg(tab)));
        }
    }

    // The two rows sit on either side of the boundary. A parcel height of 99 reopens with the
    // parcel defaults, height 255 and top 15, and the typed top of 7 is lost too. A height of 100
    // is kept together with its top of 7.
    void parcelHeightBelow100IsReset_data()
    {
        QTest::addColumn<QString>("height");
        QTest::addColumn<QString>("reopened");
        QTest::addColumn<QString>("top");
        QTest::newRow("99") << "99" << "255" << "15";
        QTest::newRow("100") << "100" << "100" << "7";
    }
    void parcelHeightBelow100IsReset()
    {
        QFETCH(QString, height);
        QFETCH(QString, reopened);
        QFETCH(QString, top);
        {
            // The first dialog lives in an inner scope, so it is destroyed after saving and before
            // the second dialog reads the file.
            PrintSetupDialog dialog;
            dialog.show();
            child<QLineEdit>(&dialog, "edHeight3")->setText(height);
            child<QLineEdit>(&dialog, "edTop3")->setText(QStringLiteral("7"));
            // Saving accepts the dialog; the result check proves the save path ran rather than a
            // rejection.
            child<QPushButton>(&dialog, "bcmdSave")->click();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        // The reopened dialog shows only what the file now holds, because nothing else carries
        // over between the two dialogs.
        PrintSetupDialog again;
        again.show();
        QCOMPARE(field(&again, "edHeight3"), reopened);
        QCOMPARE(field(&again, "edTop3"), top);
    }

    // Values past the sheet's last cell clamp to that cell: 27 on the small sheet, 16 on the large
    // and 8 on the parcel sheet. 0 and an emptied field clamp to 1, and 12 on the large sheet is
    // in range and stays. "2x4" keeps only its digits, giving 24, which is below 27.
    void startFieldClamps_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        QTest::newRow("small 30") << "edStart1" << "30" << "27";
        QTest::newRow("large 17") << "edStart2" << "17" << "16";
        QTest::newRow("parcel 9") << "edStart3" << "9" << "8";
        QTest::newRow("small 0") << "edStart1" << "0" << "1";
        QTest::newRow("large 0") << "edStart2" << "0" << "1";
        QTest::newRow("parcel 0") << "edStart3" << "0" << "1";
        QTest::newRow("large 12 stays") << "edStart2" << "12" << "12";
        QTest::newRow("letters refused") << "edStart1" << "2x4" << "24";
        QTest::newRow("emptied") << "edStart1" << "" << "1";
    }
    void startFieldClamps()
    {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(QString, after);
        PrintSetupDialog dialog;
        dialog.show();
        // The window must be active for focus changes to produce focus-out events. The clamp runs
        // only when the field loses focus.
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // Tab 4 is made current so the start fields are visible; a hidden widget cannot take
        // focus.
        child<QTabWidget>(&dialog, "pcConfig")->setCurrentIndex(4);
        auto *edit = child<QLineEdit>(&dialog, name.toLatin1().constData());
        edit->setFocus();
        // Select all plus Backspace empties the field first. Typing then replaces the default
        // instead of appending to it, for example "1" followed by "30" giving "130".
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        // keyClicks sends one key per character, so the field's digit filter sees each key and
        // drops the x of "2x4".
        QTest::keyClicks(edit, typed);
        // Leaving the field clamps it.
        child<QLineEdit>(&dialog, name == QLatin1String("edStart1") ? "edStart2" : "edStart1")->setFocus();
        // QTRY_COMPARE waits until the focus-out has been processed and the clamped text has been
        // written back.
        QTRY_COMPARE(edit->text(), after);
    }

    // Clicking spNum<sheet>_<cell> writes that cell's number into the same sheet's start field.
    // Sheet 1 writes to edStart1, 2 to edStart2 and 3 to edStart3.
    void sheetCellsSetTheirNumber_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("number");
        QTest::newRow("small 24") << "spNum1_24" << "edStart1" << "24";
        QTest::newRow("small 10") << "spNum1_10" << "edStart1" << "10";
        QTest::newRow("large 9") << "spNum2_9" << "edStart2" << "9";
        QTest::newRow("parcel 8") << "spNum3_8" << "edStart3" << "8";
    }
    void sheetCellsSetTheirNumber()
    {
        QFETCH(QString, cell);
        QFETCH(QString, name);
        QFETCH(QString, number);
        PrintSetupDialog dialog;
        dialog.show();
        child<QToolButton>(&dialog, cell.toLatin1().constData())->click();
        QCOMPARE(field(&dialog, name.toLatin1().constData()), number);
    }

    void defaultsThenCloseLeavesTheFile()
    {
        // The file starts with a comment line and holds a NORMAL section and a DEFAULT section.
        // DEFAULT has only entry 0 keys, so the dialog's starting values (12.5 and 113) come from
        // NORMAL.
        const QByteArray ini = "; setup\r\n[PRINT_SETUP_NORMAL]\r\nmode0_pg_top=12.5\r\nmode1_lab_height=113\r\n"
                               "[PRINT_SETUP_DEFAULT]\r\nmode0_pg_top=9\r\nmode0_lab_font_name=바탕체\r\n";
        QVERIFY(m_home->writeFile(kIni, ini));
        PrintSetupDialog dialog;
        dialog.show();
        QCOMPARE(field(&dialog, "edTop0"), QStringLiteral("12.5"));
        QCOMPARE(field(&dialog, "edHeight1"), QStringLiteral("113"));
        // The defaults button replaces entry 0's fields with DEFAULT values: top 12.5 becomes 9
        // and the font becomes 바탕체. edHeight1 belongs to another entry and has no DEFAULT key, so
        // it keeps 113.
        child<QPushButton>(&dialog, "sbDefault0")->click();
        QCOMPARE(field(&dialog, "edTop0"), QStringLiteral("9"));
        QCOMPARE(field(&dialog, "edHeight1"), QStringLiteral("113"));
        QCOMPARE(child<QComboBox>(&dialog, "cbFont0")->currentText(), QStringLiteral("바탕체"));
        child<QPushButton>(&dialog, "bcmdClose")->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // The file compares byte for byte, including the comment line and CRLF endings. Reading
        // defaults and then closing wrote nothing.
        QCOMPARE(m_home->readFile(kIni), ini);
    }

    // The five buttons save as 0 to 4 in this order. The empty row unchecks every button and must
    // still save 4, the same as rbAddr.
    void zipcodePositionSaved_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("saved");
        QTest::newRow("rbZipcode") << "rbZipcode" << 0;
        QTest::newRow("rbMan") << "rbMan" << 1;
        QTest::newRow("rbOffice") << "rbOffice" << 2;
        QTest::newRow("rbOffice2") << "rbOffice2" << 3;
        QTest::newRow("rbAddr") << "rbAddr" << 4;
        QTest::newRow("none checked") << "" << 4;
    }
    void zipcodePositionSaved()
    {
        QFETCH(QString, button);
        QFETCH(int, saved);
        // The stored position 1 makes rbMan start checked. The check at the next step proves the
        // fixture was read before the click changes the choice.
        QVERIFY(m_home->writeFile(kIni, "[PRINT_SETUP_NORMAL]\r\nmode0_zipcode_position=1\r\n"));
        PrintSetupDialog dialog;
        dialog.show();
        QVERIFY(child<QRadioButton>(&dialog, "rbMan")->isChecked());
        if (button.isEmpty()) {
            // The radio buttons share a QButtonGroup. An exclusive group will not leave its
            // checked button unchecked, so exclusivity is turned off before clearing them all.
            auto *group = dialog.findChild<QButtonGroup *>();
            QVERIFY(group);
            group->setExclusive(false);
            for (QAbstractButton *b : group->buttons())
                b->setChecked(false);
        } else {
            child<QRadioButton>(&dialog, button.toLatin1().constData())->click();
        }
        child<QPushButton>(&dialog, "bcmdSave")->click();
        PrintSetup setup;
        // load_print_setup reads the file the save just wrote; entries[0] holds the mode0 keys.
        load_print_setup(setup);
        QCOMPARE(setup.entries[0].zipcode_position, saved);
    }

    // A position outside 0 to 4 shows as "주소 왼쪽상단".
    void outOfRangePositionShowsAddress()
    {
        // 7 is past the last position, 4, so the dialog must fall back to the address button
        // instead of leaving every button unchecked.
        QVERIFY(m_home->writeFile(kIni, "[PRINT_SETUP_NORMAL]\r\nmode0_zipcode_position=7\r\n"));
        PrintSetupDialog dialog;
        dialog.show();
        QVERIFY(child<QRadioButton>(&dialog, "rbAddr")->isChecked());
    }

    void saveWritesKeysInOrder()
    {
        // Two keys are stored out of the writer's order: an entry 4 font and an entry 0 size that
        // no tab edits.
        QVERIFY(m_home->writeFile(kIni, "[PRINT_SETUP_NORMAL]\r\nmode4_lab_font_name=궁서체\r\nmode0_font_size_addr=13\r\n"));
        PrintSetupDialog dialog;
        dialog.show();
        // "abc" is not a number; it is expected to save as 0.
        child<QLineEdit>(&dialog, "edTop0")->setText(QStringLiteral("abc"));
        child<QLineEdit>(&dialog, "edLeft1")->setText(QStringLiteral("7.5"));
        // The tbFontsize_addrl slider and the cbBold2 box belong to entry 2, so they surface as
        // mode2_font_size_addr=12 and mode2_font_bold=1.
        child<QSlider>(&dialog, "tbFontsize_addrl")->setValue(12);
        child<QCheckBox>(&dialog, "cbBold2")->setChecked(true);
        child<QPushButton>(&dialog, "bcmdSave")->click();

        const QString text = QString::fromUtf8(m_home->readFile(kIni));
        const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
        QCOMPARE(lines.value(0), QStringLiteral("[PRINT_SETUP_NORMAL]"));
        // Twenty field suffixes in the writer's order. Crossed with mode0 to mode4 they give the
        // 100 expected keys.
        const QStringList fields{"pg_top", "pg_left", "pg_right", "pg_bottom", "lab_space", "lab_height",
                                 "lab_box", "zipcode_position", "skip_labels", "jonching_office",
                                 "lab_font_name", "prn_bottom_txt", "font_size_addr", "font_size_office",
                                 "font_size_branch", "font_size_duty", "font_size_name", "font_bold",
                                 "no_officeinfo", "name_space"};
        QStringList keys;
        QHash<QString, QString> values;
        // section(u'=', 1) keeps everything after the first '=', so a value that itself contains
        // '=' is not cut.
        for (const QString &line : lines.mid(1)) {
            keys << line.section(u'=', 0, 0);
            values.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
        }
        QStringList expectedKeys;
        for (int n = 0; n < 5; ++n)
            for (const QString &f : fields)
                expectedKeys << QStringLiteral("mode%1_%2").arg(n).arg(f);
        // Keys already in the file keep their place; every other key follows
        // in the writer's order.
        QStringList written = keys;
        // Removing the two pre-existing keys from both lists leaves only the keys the writer
        // added. These must match the expected order exactly.
        written.removeAll(QStringLiteral("mode4_lab_font_name"));
        written.removeAll(QStringLiteral("mode0_font_size_addr"));
        QStringList rest = expectedKeys;
        rest.removeAll(QStringLiteral("mode4_lab_font_name"));
        rest.removeAll(QStringLiteral("mode0_font_size_addr"));
        QCOMPARE(written, rest);
        // The non-numeric top typed on tab 0 is stored as 0.
        QCOMPARE(values.value("mode0_pg_top"), QStringLiteral("0"));
        // Untouched fields save their shown defaults, here the 15 mm left margin of entry 0.
        QCOMPARE(values.value("mode0_pg_left"), QStringLiteral("15"));
        QCOMPARE(values.value("mode1_pg_left"), QStringLiteral("7.5"));
        QCOMPARE(values.value("mode1_lab_height"), QStringLiteral("113"));
        QCOMPARE(values.value("mode2_font_size_addr"), QStringLiteral("12"));
        QCOMPARE(values.value("mode2_font_bold"), QStringLiteral("1"));
        // Entry 3's height was never typed, so the parcel default 255 is written.
        QCOMPARE(values.value("mode3_lab_height"), QStringLiteral("255"));
        // Entry 4 and the fields no tab shows are written back as read.
        QCOMPARE(values.value("mode4_lab_font_name"), QStringLiteral("궁서체"));
        QCOMPARE(values.value("mode0_font_size_addr"), QStringLiteral("13"));
    }

private:
    // Owns the temp program folder for the current test row; null between cleanup and the next
    // init.
    std::unique_ptr<qtest::TempProgramFolder> m_home;
};

// QTEST_MAIN creates the QApplication that the widgets need. The .moc include is required because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestPrintSetupDialog)
#include "tst_print_setup_dialog.moc"
