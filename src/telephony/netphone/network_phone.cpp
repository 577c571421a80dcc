/*
 * Makes the network telephone's link on the main window on first use and wires it to the screen.
 * The link's state-line and glyph signals reach the sub-command label, the state line, the state
 * panel and the config button. Its discovery answers go into the telephony state's found-telephone
 * table. Later calls get the same link back as a direct child of the window.
 */
#include "telephony/netphone/network_phone.h"

#include "platform/program_folder.h"
#include "shell/main_window.h"
#include "telephony/netphone/phone_discovery.h"
#include "telephony/netphone/phone_link.h"
#include "telephony/telephony_state.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>

namespace quorvic {

namespace {

// Both WindowText and ButtonText are set, so the colour shows whether the widget draws as a label
// or as a button.
void set_text_colour(QWidget *w, const QColor &colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::ButtonText, colour);
    w->setPalette(p);
}

} // namespace

void show_state_line(QWidget &window, const QString &title, const QString &text, const QColor &colour)
{
    // A window that is not a MainWindow has nothing shown.
    auto *main = qobject_cast<MainWindow *>(&window);
    if (!main)
        return;
    if (QLabel *sub = main->labSubcmd()) {
        sub->setText(title);
        set_text_colour(sub, colour);
        // repaint paints the title at once instead of at the event loop's next pass.
        sub->repaint();
    }
    main->setStateLine(text, colour);
}

void show_state_glyph(QWidget &window, const QString &pictureFile, const QColor &colour)
{
    auto *main = qobject_cast<MainWindow *>(&window);
    if (!main)
        return;
    if (QWidget *spState = main->statePanelControl(QStringLiteral("spState"))) {
        QPalette p = spState->palette();
        p.setColor(QPalette::Window, colour);
        spState->setPalette(p);
        // Without auto-fill the palette's Window colour is not painted as the background.
        spState->setAutoFillBackground(true);
        spState->update();
    }
    auto *sbCticonfig = qobject_cast<QAbstractButton *>(main->statePanelControl(QStringLiteral("sbCticonfig")));
    if (sbCticonfig) {
        const QString path = system_path(pictureFile);
        // A missing picture file leaves the button's current icon in place.
        if (QFileInfo(path).isFile())
            sbCticonfig->setIcon(QIcon(path));
    }
}

PhoneLink *find_network_phone(QWidget &window)
{
    // Only direct children are searched, and network_phone parents its link to the window. The
    // result is null until network_phone has made one.
    return window.findChild<PhoneLink *>(QString(), Qt::FindDirectChildrenOnly);
}

PhoneLink &network_phone(QWidget &window, TelephonyState &state)
{
    if (PhoneLink *link = find_network_phone(window))
        return *link;
    auto *link = new PhoneLink(state, &window);
    if (auto *main = qobject_cast<MainWindow *>(&window))
        link->setSettingsChangedFlag(&main->phone_config_pending);
    // The window is the context object, so this connection goes when the window does.
    QObject::connect(link, &PhoneLink::stateLineChanged, &window,
                     [&window](const QString &title, const QString &text, const QColor &colour) {
                         show_state_line(window, title, text, colour);
                     });
    // Discovery answers go into the found-telephone table before anyone
    // else (the search window) hears of them.
    QObject::connect(link, &PhoneLink::phoneFound, link,
                     [&state](const PhoneMessage &message, const QHostAddress &sender, quint16 port) {
                         add_found_phone(state, message, sender, port);
                     });
    QObject::connect(link, &PhoneLink::stateGlyphChanged, &window,
                     [&window](const QString &picture, const QColor &colour) {
                         show_state_glyph(window, picture, colour);
                     });
    return *link;
}

} // namespace quorvic
