/*
 * Opens the telephony settings dialog, either from a menu command or from a button on the state
 * panel, and starts telephony the first time the main window is shown. open_cti_config stops the
 * links through the hook table and runs CtiConfigDialog modally against the shared TelephonyState.
 * It then reloads the phone list into that state and runs the layout, start and after-start hooks
 * in that order. The first-show step installs the button and runs the same three hooks. The
 * dialog's save callback only sets the window's phone_config_pending flag.
 */
#include "telephony/windows/cti_config_command.h"

#include "data/data_module.h"
#include "shell/main_menu_actions.h"
#include "shell/main_window.h"
#include "telephony/phone_list.h"
#include "telephony/telephony_hooks.h"
#include "telephony/telephony_state.h"
#include "telephony/windows/cti_config_dialog.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QToolButton>

namespace quorvic {

void open_cti_config(MainWindow &window)
{
    // Without a DataModule there is no database or state to configure, so nothing is stopped or
    // opened.
    DataModule *dm = DataModule::instance();
    if (!dm)
        return;
    TelephonyState &state = telephony_state(*dm);
    // exec runs a nested event loop in which the window can be destroyed. The guarded pointer then
    // turns null, and both the save callback and the code after the dialog check it before
    // touching the window.
    QPointer<MainWindow> w(&window);
    run_telephony_hook(TelephonyHook::StopTelephony, window);
    {
        CtiConfigDialog dialog(state, dm->db(), dm->settings().user, QCoreApplication::arguments(), &window);
        dialog.setOnSaved([w] {
            if (w)
                w->phone_config_pending = 1;
        });
        dialog.exec();
    }
    if (!w)
        return;
    // Saved or cancelled, the list and the links start from what is stored.
    QString error;
    state.phoneList = load_phone_list(dm->db(), &error);
    // A failed load is reported only while the database is open, so a missing connection doesn't
    // also log a list error.
    if (!error.isEmpty() && dm->db().isOpen())
        qWarning("telephone list: %s", qPrintable(error));
    run_telephony_hook(TelephonyHook::LayoutCallerPanel, *w);
    run_telephony_hook(TelephonyHook::StartTelephony, *w);
    run_telephony_hook(TelephonyHook::AfterStartTelephony, *w);
}

void install_cti_config_button(MainWindow &window)
{
    // The object name marks the button, so a second call leaves the panel unchanged.
    if (window.statePanelControl(QStringLiteral("sbCticonfig")))
        return;
    QWidget *callerPanel = window.callerPanel();
    QWidget *pnState = callerPanel ? callerPanel->parentWidget() : nullptr;
    // Without the caller panel, its parent, or a horizontal layout on that parent there is nowhere
    // to place the button, and none is made.
    auto *row = pnState ? qobject_cast<QHBoxLayout *>(pnState->layout()) : nullptr;
    if (!row)
        return;
    auto *button = new QToolButton(pnState);
    button->setObjectName(QStringLiteral("sbCticonfig"));
    button->setText(QStringLiteral("환경설정"));
    button->setToolTip(QStringLiteral("발신자 표시 (녹취) 환경설정"));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setMinimumHeight(36);
    // Beside the caller panel, and shown whatever the panel shows.
    const int at = row->indexOf(callerPanel);
    // If the caller panel is not in the row (index -1), the button goes at the end instead.
    row->insertWidget(at < 0 ? row->count() : at + 1, button);
    QPointer<MainWindow> w(&window);
    QObject::connect(button, &QToolButton::clicked, &window, [w] {
        if (w)
            open_cti_config(*w);
    });
}

void register_cti_config_commands()
{
    register_menu_command(QStringLiteral("nnCticonfig"), [](MainWindow &window) { open_cti_config(window); });
    register_main_window_step(FirstShowTelephony, [](MainWindow &window) {
        install_cti_config_button(window);
        // The list is loaded only from an open database; the hooks run either way.
        if (DataModule *dm = DataModule::instance(); dm && dm->db().isOpen())
            telephony_state(*dm).phoneList = load_phone_list(dm->db());
        run_telephony_hook(TelephonyHook::LayoutCallerPanel, window);
        run_telephony_hook(TelephonyHook::StartTelephony, window);
        run_telephony_hook(TelephonyHook::AfterStartTelephony, window);
    });
}

} // namespace quorvic
