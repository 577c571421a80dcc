#include "widgets/reading_notice.h"

#include <QLabel>
#include <QWidget>

namespace quorvic {

ReadingNotice::ReadingNotice(QWidget *over, const QString &text)
{
    QWidget *window = over ? over->window() : nullptr;
    if (!window)
        return;
    auto *label = new QLabel(text, window);
    label->setObjectName(QStringLiteral("labReading"));
    label->setAlignment(Qt::AlignCenter);
    label->setFrameShape(QFrame::Box);
    label->setAutoFillBackground(true);
    label->setMargin(12);
    label->adjustSize();
    label->move((window->width() - label->width()) / 2, (window->height() - label->height()) / 2);
    label->show();
    label->raise();
    m_label = label;
}

ReadingNotice::~ReadingNotice()
{
    delete m_label.data();
}

} // namespace quorvic
