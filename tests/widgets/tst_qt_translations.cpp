// Qt's own texts and the program's locale after its set-up, on an English
// desktop: the standard buttons of message boxes and button boxes, the file
// and print dialogs, the file dialog's kinds and dates.
#include "support/screenshots.h"

#include "widgets/qt_translations.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using namespace quorvic;

namespace {

bool has_hangul(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3)
            return true;
    }
    return false;
}

// The visible texts of a dialog's labels and buttons.
QStringList texts_of(QWidget *dialog)
{
    QStringList out;
    for (QLabel *label : dialog->findChildren<QLabel *>())
        out << label->text();
    for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
        out << button->text();
    out << dialog->windowTitle();
    out.removeAll(QString());
    return out;
}

} // namespace

class TestQtTranslations : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(install_qt_korean_translations(qApp)); }

    // The program's locale is Korean; the desktop's stays what it was for
    // the programs it starts.
    void programLocale()
    {
        QCOMPARE(QLocale().language(), QLocale::Korean);
        QCOMPARE(QLocale().territory(), QLocale::SouthKorea);
        QCOMPARE(qgetenv("LC_ALL"), QByteArray("en_US.UTF-8"));
    }

    // Qt's file dialog names a folder's kind and shows its date in Korean.
    void fileDialogKindsAndDates()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("문서")));
        const QDateTime stamp = QFileInfo(dir.filePath(QStringLiteral("문서"))).lastModified();
        QFileDialog files(nullptr, QString(), dir.path());
        files.setOption(QFileDialog::DontUseNativeDialog);
        files.setViewMode(QFileDialog::Detail);
        files.show();
        QVERIFY(QTest::qWaitForWindowExposed(&files));
        auto *view = files.findChild<QTreeView *>(QStringLiteral("treeView"));
        QVERIFY(view);
        QAbstractItemModel *model = view->model();
        QTRY_COMPARE(model->rowCount(view->rootIndex()), 1);
        const auto cell = [&](int column) { return model->index(0, column, view->rootIndex()).data().toString(); };
        QCOMPARE(cell(0), QStringLiteral("문서"));
        QCOMPARE(cell(2), QStringLiteral("폴더"));
        QCOMPARE(cell(3), QLocale(QLocale::Korean, QLocale::SouthKorea).toString(stamp, QLocale::ShortFormat));
        QVERIFY(qtest::save_shot(&files, QStringLiteral("qt_ko_file_dialog_details.png")));
    }

    void standardButtons_data()
    {
        QTest::addColumn<int>("button");
        QTest::newRow("Yes") << int(QDialogButtonBox::Yes);
        QTest::newRow("No") << int(QDialogButtonBox::No);
        QTest::newRow("OK") << int(QDialogButtonBox::Ok);
        QTest::newRow("Cancel") << int(QDialogButtonBox::Cancel);
        QTest::newRow("Save") << int(QDialogButtonBox::Save);
        QTest::newRow("Close") << int(QDialogButtonBox::Close);
    }

    void standardButtons()
    {
        QFETCH(int, button);
        QDialogButtonBox box{QDialogButtonBox::StandardButtons(button)};
        const QString text = box.button(QDialogButtonBox::StandardButton(button))->text();
        QVERIFY2(has_hangul(text), qPrintable(text));
    }

    void messageBoxYes()
    {
        QMessageBox box(QMessageBox::Question, QStringLiteral("확인"), QStringLiteral("저장할까요?"),
                        QMessageBox::Yes | QMessageBox::No);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QVERIFY2(has_hangul(box.button(QMessageBox::Yes)->text()), qPrintable(box.button(QMessageBox::Yes)->text()));
        QVERIFY2(has_hangul(box.button(QMessageBox::No)->text()), qPrintable(box.button(QMessageBox::No)->text()));
        QVERIFY(qtest::save_shot(&box, QStringLiteral("qt_ko_message_box.png")));
    }

    // Qt's own dialogs (not the desktop's): their labels and buttons.
    void fileAndPrintDialogs()
    {
        QFileDialog files(nullptr, QString(), QDir::tempPath());
        files.setOption(QFileDialog::DontUseNativeDialog);
        files.show();
        QVERIFY(QTest::qWaitForWindowExposed(&files));
        const QStringList fileTexts = texts_of(&files);
        QVERIFY2(std::any_of(fileTexts.begin(), fileTexts.end(), has_hangul), qPrintable(fileTexts.join(u'|')));
        QVERIFY(qtest::save_shot(&files, QStringLiteral("qt_ko_file_dialog.png")));
        files.close();

        QPrinter printer;
        QPrintDialog print(&printer);
        print.show();
        QVERIFY(QTest::qWaitForWindowExposed(&print));
        const QStringList printTexts = texts_of(&print);
        QVERIFY2(has_hangul(print.windowTitle()), qPrintable(print.windowTitle()));
        QVERIFY2(std::any_of(printTexts.begin(), printTexts.end(), has_hangul), qPrintable(printTexts.join(u'|')));
        QVERIFY(qtest::save_shot(&print, QStringLiteral("qt_ko_print_dialog.png")));
        print.close();
    }
};

int main(int argc, char *argv[])
{
    // An English desktop: the program still speaks Korean. Its locale is
    // set up as the program's start does it, around the application object.
    qputenv("LC_ALL", "en_US.UTF-8");
    prepare_korean_locale();
    QApplication app(argc, argv);
    TestQtTranslations test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_qt_translations.moc"
