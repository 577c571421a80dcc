#pragma once

#include <QTest>
#include <QWidget>

namespace qtest {

// Types the text key by key (QTest::keyClicks only types Latin-1).
inline void type_text(QWidget *widget, const QString &text)
{
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

} // namespace qtest
