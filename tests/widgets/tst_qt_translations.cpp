// Qt's own texts after the program's translator set-up: the standard buttons
// of message boxes and button boxes, the file and print dialogs, whatever
// the desktop's locale.
#include "support/screenshots.h"

#include "widgets/qt_translations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTest>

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
    void initTestCase()
    {
        // An English desktop: the program still speaks Korean.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(install_qt_korean_translations(qApp));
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

QTEST_MAIN(TestQtTranslations)
#include "tst_qt_translations.moc"
