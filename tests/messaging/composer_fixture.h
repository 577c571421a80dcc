#pragma once

#include "messaging/windows/message_composer.h"

#include <QSize>
#include <QWidget>

#include <memory>

namespace qtest {

// A composer on its own (not hosted by the main window, the names panel
// hidden), on the page, shown at the size.
inline std::unique_ptr<quorvic::MessageComposer> open_composer(quorvic::ComposerPage page,
                                                              const QSize &size = QSize(900, 640))
{
    auto c = std::make_unique<quorvic::MessageComposer>();
    c->setHosted(0);
    c->findChild<QWidget *>(QStringLiteral("pnNames"))->hide();
    c->setActivePage(page);
    c->resize(size);
    c->show();
    return c;
}

// n recipients "회원1", "회원2", ... with the mobile numbers 010-1000-0001 on.
inline void add_numbered_recipients(quorvic::MessageComposer &c, int n)
{
    for (int i = 1; i <= n; ++i)
        c.addRecipient(QStringLiteral("회원%1").arg(i), QStringLiteral("010-1000-%1").arg(i, 4, 10, QLatin1Char('0')),
                       true);
}

} // namespace qtest
