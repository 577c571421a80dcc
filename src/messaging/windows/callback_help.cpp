#include "messaging/windows/callback_help.h"

#include "data/data_module.h"
#include "messaging/composer_rules.h"
#include "messaging/messaging_state.h"
#include "platform/process_launch.h"
#include "shell/main_menu_actions.h"
#include "widgets/dialogs.h"

namespace quorvic {

// Builds the help page's address from the messaging settings' maker host and opens it with the
// document viewer found beside the program.
QString callback_help_address()
{
    QString host;
    // Without a data module, the host from default settings is used.
    if (DataModule *dm = DataModule::instance())
        host = messaging_settings(*dm).MAKER_WEB_HOST;
    else
        host = MessagingSettings().MAKER_WEB_HOST;
    // Trailing slashes are removed so that a host given with or without them yields the same
    // address.
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return host + QLatin1String(kCallbackHelpPath);
}

bool open_callback_help(QWidget *parent)
{
    const QString viewer = QString::fromLatin1(kDocumentViewer);
    // A viewer that is not found and one that fails to start both get the same warning and a false
    // return.
    if (find_sibling_program(viewer).isEmpty()
        || !launch_program(viewer, QStringList{viewer_url_argument(callback_help_address())})) {
        show_message(parent, QStringLiteral("%1 프로그램을 찾을 수 없습니다.\n프로그램 폴더를 확인해 주세요. ").arg(viewer),
                     QStringLiteral("확인"), QMessageBox::Ok, QMessageBox::Warning);
        return false;
    }
    return true;
}

} // namespace quorvic
