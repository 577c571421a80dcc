// The sender labels: the dialog on prnsetup.ini fixtures (stored values and
// defaults, byte limits, Enter, "취소" leaves the file as it was, "프린트"
// stores), the way in from the print chooser, and the printed sheets read
// back from PDF: empty cells before the start cell, the copies in the cells
// after it, cuts and the spaced postal code; pictures of the dialog and of
// both sheets.
#include "pdf_reader.h"
#include "support/dm_fixture.h"
#include "support/screenshots.h"
#include "support/temp_program_folder.h"
#include "support/widget_lookup.h"

#include "printing/labels/label_geometry.h"
#include "printing/labels/label_printouts.h"
#include "printing/labels/sender_labels.h"
#include "printing/print_dispatch.h"
#include "printing/report/report_preview.h"
#include "printing/windows/sender_label_editor.h"
#include "settings/print_setup.h"
#include "widgets/dialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

using namespace quorvic;
using qtest::child;

namespace {

// Relative path of the setup file inside each test's temp program folder.
const QString kIni = QStringLiteral("system/prnsetup.ini");

// Millimetres to points at 72 points per 25.4 mm, so 25.4 mm gives 72 pt.
double pt(double mm)
{
    return mm * 72.0 / 25.4;
}
// Design pixels at 96 per inch go to millimetres and then to points, so 1 px = 0.75 pt. For
// example, 158 px gives 118.5 pt.
double px_pt(double px)
{
    return pt(px * 25.4 / 96.0);
}

// Removes whitespace, control characters and '?' from a word. A postal code printed with spaces
// between its characters then compares as "000-000", and a name matches however the reader spaced
// it.
QString bare(const QString &text)
{
    QString out;
    for (QChar c : text) {
        if (!c.isSpace() && c.category() != QChar::Other_Control && c != QLatin1Char('?'))
            out.append(c);
    }
    return out;
}

// Returns pointers into words, so the result is valid only while that list lives.
QList<const qtest::PdfWord *> all_bare(const QList<qtest::PdfWord> &words, const QString &text)
{
    QList<const qtest::PdfWord *> found;
    for (const qtest::PdfWord &w : words) {
        if (bare(w.text) == text)
            found.append(&w);
    }
    return found;
}

// A PRN_TITLE section precedes PRINT_MY_LABEL, so tests can check that saving the label keeps
// other sections. dm_mode=1 selects the large sheet and dm_copys=7 gives seven copies.
const QByteArray kStored = "[PRN_TITLE]\r\nmode0_prn_title=상세\r\n\r\n[PRINT_MY_LABEL]\r\ndm_name=김센터\r\n"
                           "dm_addr1=서울 중구 세종대로 110\r\ndm_addr2=협동조합지원센터 3층\r\ndm_sosok=지원팀\r\n"
                           "dm_jonching=드림\r\ndm_zipcode=04524\r\ndm_mode=1\r\ndm_copys=7\r\n";

} // namespace

// The preview hook records jobs instead of showing a preview. Tests then render the recorded job
// to PDF themselves; m_previews is cleared before each row.
class TestSenderLabels : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void dialogShowsStoredLabel();
    void dialogDefaults();
    void cancelStoresNothing_data();
    void cancelStoresNothing();
    void printStores();
    void byteLimits_data();
    void byteLimits();
    void enterMovesOn();
    void fromTheChooser_data();
    void fromTheChooser();
    void copiesFromStartCell_data();
    void copiesFromStartCell();
    void cutsAndNoCopies();

private:
    // Renders a job to a PDF in m_dir and, via pdftoppm, to a 70 dpi picture in the screenshot
    // folder. Any failure returns an empty string, which callers test with isEmpty.
    QString render(const report::ReportJob &job, const QString &name);

    // Owns the per-row program folder that holds prnsetup.ini.
    std::unique_ptr<qtest::TempProgramFolder> m_home;
    // Holds the rendered PDFs for the whole run.
    QTemporaryDir m_dir;
    // Jobs captured by the preview hook since the last init.
    QList<report::ReportJob> m_previews;
};

void TestSenderLabels::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The label printouts are registered once, before any test asks for a label job by name.
    register_label_printouts();
    // The hook captures this, which stays valid for the test object's lifetime, the same span the
    // hook is used in.
    report::set_preview_hook([this](const report::ReportJob &job) { m_previews.append(job); });
}

void TestSenderLabels::init()
{
    m_home = std::make_unique<qtest::TempProgramFolder>();
    QVERIFY(m_home->isValid());
    // Clears recorded messages so a later check of dialogs::messages() sees only this row's
    // messages.
    dialogs::reset();
    m_previews.clear();
}

void TestSenderLabels::cleanup()
{
    m_home.reset();
}

QString TestSenderLabels::render(const report::ReportJob &job, const QString &name)
{
    const QString path = m_dir.filePath(name + QStringLiteral(".pdf"));
    if (!report::render_job_pdf(job, path).ok)
        return QString();
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("70"),
                                         QStringLiteral("-singlefile"), path, qtest::shot_path(name)});
    // Waits up to 30 seconds; a timeout or a nonzero exit is treated like a render failure.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    return path;
}

void TestSenderLabels::dialogShowsStoredLabel()
{
    QVERIFY(m_home->writeFile(kIni, kStored));
    SenderLabelEditor dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("보내는 사람의 우편 라벨 출력"));
    QCOMPARE(child<QLineEdit>(&dialog, "edName")->text(), QStringLiteral("김센터"));
    QCOMPARE(child<QLineEdit>(&dialog, "edAddr1")->text(), QStringLiteral("서울 중구 세종대로 110"));
    QCOMPARE(child<QLineEdit>(&dialog, "edAddr2")->text(), QStringLiteral("협동조합지원센터 3층"));
    QCOMPARE(child<QLineEdit>(&dialog, "edSosok")->text(), QStringLiteral("지원팀"));
    QCOMPARE(child<QLineEdit>(&dialog, "edJonching")->text(), QStringLiteral("드림"));
    QCOMPARE(child<QLineEdit>(&dialog, "edZipcode")->text(), QStringLiteral("04524"));
    // dm_mode=1 in the fixture checks the second button. okFlag stays false until the dialog
    // prints.
    QVERIFY(child<QRadioButton>(&dialog, "rgGubun_1")->isChecked());
    QCOMPARE(child<QSpinBox>(&dialog, "seNum")->value(), 7);
    QVERIFY(!dialog.okFlag());
    QVERIFY(qtest::save_shot(&dialog, QStringLiteral("frmPrnmode_mylabel.png")));
}

void TestSenderLabels::dialogDefaults()
{
    // No section: the signed-in user's name and address, "보냄", "000-000",
    // the small envelope, one copy.
    qtest::TestDatabase db;
    // The defaults read the signed-in user, so this test needs a database and a connected data
    // module.
    QTEST_REQUIRE_DB(db);
    qtest::ConnectedDataModule dm;
    QVERIFY2(dm.open(*m_home, db), qPrintable(dm.error()));
    // With no PRINT_MY_LABEL section, the name and both address lines must come from these user
    // fields.
    DataModule::instance()->settings().user.NAME = QStringLiteral("박담당");
    DataModule::instance()->settings().user.ADD11 = QStringLiteral("대전 유성구");
    DataModule::instance()->settings().user.ADD12 = QStringLiteral("대학로 99");
    SenderLabelEditor dialog;
    dialog.show();
    QCOMPARE(child<QLineEdit>(&dialog, "edName")->text(), QStringLiteral("박담당"));
    QCOMPARE(child<QLineEdit>(&dialog, "edAddr1")->text(), QStringLiteral("대전 유성구"));
    QCOMPARE(child<QLineEdit>(&dialog, "edAddr2")->text(), QStringLiteral("대학로 99"));
    QCOMPARE(child<QLineEdit>(&dialog, "edSosok")->text(), QString());
    QCOMPARE(child<QLineEdit>(&dialog, "edJonching")->text(), QStringLiteral("보냄"));
    QCOMPARE(child<QLineEdit>(&dialog, "edZipcode")->text(), QStringLiteral("000-000"));
    QVERIFY(child<QRadioButton>(&dialog, "rgGubun_0")->isChecked());
    QCOMPARE(child<QSpinBox>(&dialog, "seNum")->value(), 1);
    // The copies spin box runs from 1 to 999.
    QCOMPARE(child<QSpinBox>(&dialog, "seNum")->minimum(), 1);
    QCOMPARE(child<QSpinBox>(&dialog, "seNum")->maximum(), 999);
}

void TestSenderLabels::cancelStoresNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("취소") << "bcmdCancel";
    QTest::newRow("Esc") << "Esc";
}

void TestSenderLabels::cancelStoresNothing()
{
    QFETCH(QString, how);
    QVERIFY(m_home->writeFile(kIni, kStored));
    SenderLabelEditor dialog;
    dialog.show();
    // Name, copies and sheet size are all changed before leaving, so any write would alter the
    // file's bytes.
    child<QLineEdit>(&dialog, "edName")->setText(QStringLiteral("바뀐이름"));
    child<QSpinBox>(&dialog, "seNum")->setValue(3);
    child<QRadioButton>(&dialog, "rgGubun_0")->setChecked(true);
    if (how == QLatin1String("Esc"))
        QTest::keyClick(&dialog, Qt::Key_Escape);
    else
        child<QPushButton>(&dialog, "bcmdCancel")->click();
    QVERIFY(!dialog.isVisible());
    QVERIFY(!dialog.okFlag());
    // The file must match kStored byte for byte: cancelling by button or by Escape wrote nothing.
    QCOMPARE(m_home->readFile(kIni), kStored);
}

void TestSenderLabels::printStores()
{
    QVERIFY(m_home->writeFile(kIni, kStored));
    SenderLabelEditor dialog;
    dialog.show();
    // An apostrophe, percent sign and underscore are stored and read back unchanged, with no
    // quoting or escaping.
    child<QLineEdit>(&dialog, "edName")->setText(QStringLiteral("O'Brien 이"));
    child<QLineEdit>(&dialog, "edSosok")->setText(QStringLiteral("지원팀 %_"));
    child<QLineEdit>(&dialog, "edZipcode")->setText(QStringLiteral("06236"));
    child<QRadioButton>(&dialog, "rgGubun_0")->setChecked(true);
    child<QSpinBox>(&dialog, "seNum")->setValue(12);
    child<QPushButton>(&dialog, "bcmdPrint")->click();
    QVERIFY(!dialog.isVisible());
    QVERIFY(dialog.okFlag());
    SenderLabel stored;
    read_my_label(stored, ProgramSettings{});
    QCOMPARE(stored.name, QStringLiteral("O'Brien 이"));
    // addr1 and jonching were not edited, so they keep their stored values through the save.
    QCOMPARE(stored.addr1, QStringLiteral("서울 중구 세종대로 110"));
    QCOMPARE(stored.sosok, QStringLiteral("지원팀 %_"));
    QCOMPARE(stored.jonching, QStringLiteral("드림"));
    QCOMPARE(stored.zipcode, QStringLiteral("06236"));
    QCOMPARE(stored.mode, 0);
    QCOMPARE(stored.copys, 12);
    // The file's other sections stay.
    PrintTitles titles;
    // The PRN_TITLE section written before the label section survives the label save.
    load_print_titles(titles);
    QCOMPARE(titles.titles[0], QStringLiteral("상세"));
    // The next showing starts from what was stored.
    SenderLabelEditor again;
    again.show();
    QCOMPARE(child<QSpinBox>(&again, "seNum")->value(), 12);
    QVERIFY(child<QRadioButton>(&again, "rgGubun_0")->isChecked());
}

void TestSenderLabels::byteLimits_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    // Limits count each Hangul syllable as two bytes. The name holds 20 bytes, that is 10
    // syllables. "a" plus 9 syllables is 19 bytes; a tenth syllable would make 21, so it is
    // refused and one byte stays unused.
    QTest::newRow("name 20 bytes") << "edName" << "가나다라마바사아자차카타" << "가나다라마바사아자차";
    QTest::newRow("name, odd byte left") << "edName" << "a가나다라마바사아자차" << "a가나다라마바사아자";
    // The honorific allows 6 bytes, so three syllables fit and a fourth does not.
    QTest::newRow("honorific 6 bytes") << "edJonching" << "귀하귀하" << "귀하귀";
    QTest::newRow("postal code 7 bytes") << "edZipcode" << "1234-5678" << "1234-56";
    // The organisation allows 30 bytes, so 15 of the 20 two-byte syllables are kept.
    QTest::newRow("organisation 30 bytes") << "edSosok" << QString(20, QChar(0xD55C)) << QString(15, QChar(0xD55C));
    // The address allows 50 bytes; ASCII counts one byte per character, so 50 of 60 are kept.
    QTest::newRow("address 50 bytes") << "edAddr1" << QString(60, QLatin1Char('x')) << QString(50, QLatin1Char('x'));
}

void TestSenderLabels::byteLimits()
{
    QFETCH(QString, edit);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    SenderLabelEditor dialog;
    dialog.show();
    auto *e = child<QLineEdit>(&dialog, edit.toLatin1().constData());
    e->clear();
    e->setFocus();
    // Key by key, Hangul included, as typing delivers committed text.
    for (QChar c : std::as_const(typed))
        QTest::sendKeyEvent(QTest::Click, e, Qt::Key_unknown, QString(c), Qt::NoModifier);
    // Characters past the limit are refused as they arrive, so the text stops at the limit instead
    // of being trimmed afterwards.
    QCOMPARE(e->text(), kept);
}

void TestSenderLabels::enterMovesOn()
{
    SenderLabelEditor dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QApplication::setActiveWindow(&dialog);
    auto *addr1 = child<QLineEdit>(&dialog, "edAddr1");
    addr1->setFocus();
    QTRY_VERIFY(addr1->hasFocus());
    // Return in a line edit moves focus to the next field; the dialog must stay open.
    QTest::keyClick(addr1, Qt::Key_Return);
    QVERIFY(dialog.isVisible());
    QTRY_VERIFY(child<QLineEdit>(&dialog, "edAddr2")->hasFocus());
    QCOMPARE(addr1->text(), child<QLineEdit>(&dialog, "edAddr1")->text());
    auto *spin = child<QSpinBox>(&dialog, "seNum");
    spin->setFocus();
    QTRY_VERIFY(spin->hasFocus());
    // Enter in the spin box must neither accept the dialog nor print. Focus leaves the spin box
    // instead.
    QTest::keyClick(spin, Qt::Key_Enter);
    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.okFlag());
    QTRY_VERIFY(!spin->hasFocus());
}

void TestSenderLabels::fromTheChooser_data()
{
    QTest::addColumn<bool>("print");
    QTest::newRow("프린트 prints") << true;
    QTest::newRow("취소 returns to the chooser") << false;
}

void TestSenderLabels::fromTheChooser()
{
    QFETCH(bool, print);
    QVERIFY(m_home->writeFile(kIni, kStored));
    PrintSetup setup;
    load_print_setup(setup);
    // The setup is saved before the snapshot, so before holds a file already in the writer's
    // format. The cancel path then compares against that.
    setup.entries[2].lab_height = 128;
    QVERIFY(save_print_setup(setup));
    const QByteArray before = m_home->readFile(kIni);
    int chooserShown = 0;
    int dialogShown = 0;
    bool asked = false;
    qtest::ModalAnswerer answer([&](QWidget *w) {
        // The callback tells the chooser (frmPrnmode) from the sender dialog (frmPrnmode_mylabel)
        // by object name. The chooser's first showing opens the sender dialog; a later showing,
        // after that dialog has appeared, is closed.
        if (w->objectName() == QLatin1String("frmPrnmode")) {
            ++chooserShown;
            if (!asked) {
                asked = true;
                // Clicked after the answer returns: the dialog it opens runs
                // a modal loop of its own, which this answer must not block.
                QPushButton *button = child<QPushButton>(w, "SpeedButton6");
                QTimer::singleShot(0, button, &QPushButton::click);
            } else if (dialogShown > 0) {
                child<QPushButton>(w, "bcmdClose")->click(); // back after cancel
            }
        } else if (w->objectName() == QLatin1String("frmPrnmode_mylabel") && w->isVisible()) {
            ++dialogShown;
            // The data row picks print or cancel in the sender dialog.
            child<QPushButton>(w, print ? "bcmdPrint" : "bcmdCancel")->click();
        }
    });
    // Opens the print chooser with no parent and an empty member search; the callback drives the
    // rest.
    print_member_list(nullptr, MemberSearch{});
    QCOMPARE(dialogShown, 1);
    // No message box may appear on either path.
    QVERIFY(dialogs::messages().isEmpty());
    if (!print) {
        QVERIFY(chooserShown >= 2); // the chooser was there again
        QVERIFY(m_previews.isEmpty());
        QCOMPARE(m_home->readFile(kIni), before);
        return;
    }
    QCOMPARE(m_previews.size(), 1);
    // dm_mode 1 in the fixture picks the report named qrPrnmode4.
    QCOMPARE(m_previews.first().name, QStringLiteral("qrPrnmode4")); // dm_mode 1: large
    const QString pdf = render(m_previews.first(), QStringLiteral("sender-from-chooser"));
    QVERIFY(!pdf.isEmpty());
    const QString text = qtest::pdf_text(pdf);
    // The stored dm_copys of 7 prints the sender's name seven times.
    QCOMPARE(text.count(QStringLiteral("김센터")), 7);
}

void TestSenderLabels::copiesFromStartCell_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("copies");
    QTest::addColumn<double>("height");
    // size 0 is the small sheet and 1 the large one. Each row sets a start cell, a copy count and
    // a label height; the 30-copy small row spills onto a second page.
    QTest::newRow("large, 5 copies from start 3") << 1 << 3 << 5 << 128.0;
    QTest::newRow("large, low cells run into the next column") << 1 << 3 << 5 << 150.0;
    QTest::newRow("small, 30 copies from start 2, next page") << 0 << 2 << 30 << 113.0;
}

void TestSenderLabels::copiesFromStartCell()
{
    QFETCH(int, size);
    QFETCH(int, start);
    QFETCH(int, copies);
    QFETCH(double, height);
    // Small labels use setup entry 1 and large labels entry 2; only that entry is changed and
    // saved.
    const int entry = size == 0 ? 1 : 2;
    PrintSetup setup;
    load_print_setup(setup);
    setup.entries[entry].skip_labels = start;
    setup.entries[entry].lab_height = float(height);
    setup.entries[entry].pg_top = 12;
    setup.entries[entry].pg_left = 9;
    setup.entries[entry].lab_space = 3;
    // Bold and sizes of the entry do not apply to sender labels.
    setup.entries[entry].font_bold = true;
    setup.entries[entry].font_size_name = 30;
    QVERIFY(save_print_setup(setup));
    SenderLabel label;
    label.name = QStringLiteral("김센터");
    label.addr1 = QStringLiteral("서울 중구 세종대로 110");
    label.addr2 = QStringLiteral("3층");
    label.sosok = QStringLiteral("지원팀");
    label.jonching = QStringLiteral("보냄");
    label.zipcode = QStringLiteral("000-000");
    label.mode = size;
    label.copys = copies;
    QVERIFY(write_my_label(label));

    // Builds the job from the stored label and setup, and hands it to the preview hook captured in
    // m_previews.
    print_sender_labels(nullptr);
    QCOMPARE(m_previews.size(), 1);
    const QString pdf = render(m_previews.first(), QStringLiteral("sender-%1").arg(QTest::currentDataTag()));
    QVERIFY(!pdf.isEmpty());
    const LabelSheet sheet = label_sheet(setup.entries[entry], size == 0 ? 3 : 2);
    // The sheet needs start - 1 empty cells plus the copies. Starting at 2 with 30 copies uses 31
    // cells.
    QCOMPARE(qtest::pdf_pages(pdf), sheet.pagesFor(start - 1 + copies));
    const QList<qtest::PdfWord> words = qtest::pdf_words(pdf);
    const QList<const qtest::PdfWord *> names = all_bare(words, QStringLiteral("김센터"));
    // all_bare strips the spaces from the spaced postal code, so each printed copy counts once.
    const QList<const qtest::PdfWord *> zips = all_bare(words, QStringLiteral("000-000"));
    QCOMPARE(names.size(), copies);
    QCOMPARE(zips.size(), copies);
    // Name right-aligned at 158 (small) or 269 (large) pixels, in cells start
    // to start + copies - 1; every cell's name at one distance from its top.
    const double nameRight = size == 0 ? 158 : 269;
    // The expected distance, in design pixels, from a cell's top to its name's top edge.
    const double nameTop = size == 0 ? 64 : 69;
    // The words come in the PDF reader's order: each cell looks for its own.
    for (int i = 0; i < copies; ++i) {
        const int cell = start + i;
        const QPointF corner = sheet.cellTopLeftMm(cell);
        const qtest::PdfWord *found = nullptr;
        for (const qtest::PdfWord *w : names) {
            const double drop = w->box.top() - pt(corner.y());
            // A name belongs to the cell when it is on the cell's page and its right edge is
            // within 1 pt of the cell's left plus nameRight. Its top must also fall within -3 to
            // +4 pt of the expected drop.
            if (w->page == sheet.pageOf(cell) && qAbs(w->box.right() - (pt(corner.x()) + px_pt(nameRight))) < 1.0
                && drop > px_pt(nameTop) - 3 && drop < px_pt(nameTop) + 4)
                found = w;
        }
        QVERIFY2(found, qPrintable(QStringLiteral("cell %1").arg(cell)));
        // The design size, not the entry's 30 points.
        QVERIFY(found->box.height() < 25);
    }
    for (const qtest::PdfWord *zip : zips)
        QVERIFY(zip->text.size() > 7); // spaced
}

void TestSenderLabels::cutsAndNoCopies()
{
    SenderLabel label;
    // 11 syllables are 22 bytes, over the name's 20 bytes. The printed name stops after 10
    // syllables, so the last syllable must not appear.
    label.name = QStringLiteral("가나다라마바사아자차카"); // 22 bytes
    label.zipcode = QStringLiteral("000-000");
    label.copys = 1;
    PrintSetup setup;
    load_print_setup(setup);
    setup.entries[1].lab_height = 113;
    setup.entries[1].skip_labels = 4;
    QVERIFY(save_print_setup(setup));
    // sender_label_job builds the job directly, without the dialog or the preview hook.
    const QString pdf = render(sender_label_job(label, setup), QStringLiteral("sender-cut"));
    QVERIFY(!pdf.isEmpty());
    const QString text = qtest::pdf_text(pdf);
    QVERIFY2(text.contains(QStringLiteral("가나다라마바사아자차")), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("카")));

    // A stored count of 0 prints the empty cells only.
    label.copys = 0;
    const QString empty = render(sender_label_job(label, setup), QStringLiteral("sender-none"));
    QVERIFY(!empty.isEmpty());
    QCOMPARE(qtest::pdf_pages(empty), 1);
    QVERIFY(qtest::pdf_text(empty).isEmpty());
}

// QTEST_MAIN provides main() with a QApplication for the dialogs; the .moc include is required for
// the Q_OBJECT class.
QTEST_MAIN(TestSenderLabels)
#include "tst_sender_labels.moc"
