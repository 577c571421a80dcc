/*
 * Builds every window of the program and checks that each carries the objectName the table
 * expects. Each data row pairs that name with a factory function, so windows are built inside the
 * test function rather than while the table is filled. The test function first makes a DataModule,
 * which the factories that call DataModule::instance() rely on. Further tests check the duplicate
 * list's window flags, the user editor's name when it sits under the user list, and the tables
 * that map view numbers and panel positions to window names.
 */
#include "support/dm_fixture.h"

#include "admin/category_editor.h"
#include "admin/error_clear_dialog.h"
#include "admin/user_admin_window.h"
#include "admin/user_editor.h"
#include "admin/user_settings_dialog.h"
#include "data/data_module.h"
#include "data/item_categories.h"
#include "messaging/windows/balance_dialog.h"
#include "messaging/windows/callback_number_notice.h"
#include "messaging/windows/found_numbers_dialog.h"
#include "messaging/windows/message_composer.h"
#include "messaging/windows/send_progress.h"
#include "messaging/windows/send_rules_dialog.h"
#include "messaging/windows/send_target_dialog.h"
#include "messaging/windows/send_totals_dialog.h"
#include "messaging/windows/settings_missing_notice.h"
#include "messaging/windows/sms_config_dialog.h"
#include "shell/alarm_dialog.h"
#include "shell/browser_view.h"
#include "shell/connect_error_dialog.h"
#include "shell/exit_question.h"
#include "shell/login_dialog.h"
#include "shell/main_window.h"
#include "shell/maintenance/backup_progress.h"
#include "shell/maintenance/system_info_dialog.h"
#include "shell/splash_screen.h"
#include "shell/view_registry.h"
#include "telephony/telephony_state.h"
#include "telephony/windows/caller_popups.h"
#include "telephony/windows/call_log_delete_dialog.h"
#include "telephony/windows/call_log_window.h"
#include "telephony/windows/cti_config_dialog.h"
#include "telephony/windows/dial_window.h"
#include "telephony/windows/port_search_window.h"
#include "telephony/windows/unregistered_number_dialog.h"
#include "widgets/excel_export.h"
#include "widgets/calendar_dialog.h"
#include "printing/windows/print_chooser.h"
#include "printing/windows/print_setup_dialog.h"
#include "printing/statistics/call_search_dialog.h"
#include "printing/statistics/call_statistics.h"
#include "printing/statistics/member_statistics.h"
#include "printing/windows/sender_label_editor.h"
#include "members/windows/field_info_dialog.h"
#include "members/windows/folder_dialogs.h"
#include "members/windows/member_list.h"
#include "members/windows/member_search_dialog.h"
#include "members/windows/postal_code_lookup.h"
#include "members/windows/small_dialogs.h"
#include "members/windows/attachment_dialogs.h"
#include "members/windows/duplicate_dialog.h"
#include "members/windows/record_editor.h"
#include "organisation/education_picker.h"
#include "organisation/member_picker.h"
#include "organisation/office_picker.h"
#include "organisation/windows/area_editor.h"
#include "organisation/windows/case_list.h"
#include "organisation/windows/education_list.h"
#include "organisation/windows/follow_up_list.h"
#include "organisation/windows/visit_calendar.h"
#include "organisation/windows/visit_list.h"
#include "organisation/windows/office_list.h"

#include <QTest>

#include <functional>
#include <memory>

using namespace quorvic;

using WindowMaker = std::function<QWidget *()>;
// Registers the factory type with the meta-type system so that QTest::addColumn and QFETCH can
// carry it like any other column type.
Q_DECLARE_METATYPE(WindowMaker)

// Every window is found by its objectName (the form name without the leading
// T): tests, layouts and the view host rely on it. This list names them all.
class TestWindowNames : public QObject
{
    Q_OBJECT

    qtest::TempProgramFolder m_home;

private slots:
    // A program folder that failed to be created would make every later test fail for an unrelated
    // reason, so the run stops here instead.
    void initTestCase() { QVERIFY(m_home.isValid()); }

    void windows_data()
    {
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<WindowMaker>("make");
        // The row's data tag and its expected objectName are the same string, so a failing row
        // names the window it is about.
        auto row = [](const char *name, WindowMaker make) {
            QTest::newRow(name) << QString::fromLatin1(name) << make;
        };
        row("frmAddrmain", [] { return new MainWindow; });
        row("frmMainBrowse", [] { return new BrowserView; });
        row("frmLogo", [] { return new SplashScreen; });
        row("frmGetKey", [] { return new LoginDialog; });
        row("frmDatabase_connect_error", [] { return new ConnectErrorDialog; });
        row("frmExit_program", [] { return new ExitQuestion; });
        row("frmGet_time_info", [] { return new AlarmDialog; });
        // Windows whose constructors take arguments get empty, null or default values; only the
        // objectName they set is compared, so nothing here needs meaningful input.
        row("frmAutoBackup", [] { return new BackupProgress(QString(), QString(), std::nullopt); });
        row("frmGet_system_info", [] { return new SystemInfoDialog; });
        row("frmUserAdmin", [] { return new UserAdminWindow; });
        row("frmConfig", [] { return new UserSettingsDialog; });
        row("frmPrnmode", [] { return new PrintChooser; });
        row("frmPrnCfg", [] { return new PrintSetupDialog; });
        row("frmPrnmode_mylabel", [] { return new SenderLabelEditor; });
        row("frmError_clear", [] { return new ErrorClearDialog; });
        row("frmGetdate", [] { return new CalendarDialog; });
        row("frmListReport", [] { return new MemberStatistics; });
        row("frmListCtiReport", [] { return new CallStatistics; });
        row("frmCtilogSeekdata", [] { return new CallSearchDialog; });
        row("frmListdata", [] { return new MemberList; });
        row("frmListOffice", [] { return new OfficeList; });
        row("frmArea", [] { return new AreaEditor; });
        row("frmGetMemberInfo", [] { return new MemberPicker; });
        row("frmPrecedent", [] { return new CaseList; });
        row("frmTrace", [] { return new FollowUpList; });
        row("frmListEducation", [] { return new EducationList; });
        row("frmVisit", [] { return new VisitList; });
        row("frmVisit_month", [] { return new VisitCalendar; });
        row("frmSeekdata", [] { return new MemberSearchDialog; });
        row("frmFieldinfo", [] { return new FieldInfoDialog(nullptr, QStringLiteral("griddata.fini")); });
        row("frmDatadelete_mode", [] { return new DeleteScopeDialog; });
        row("frmListFixedcol", [] { return new FixedColumnsDialog; });
        row("frmGetdoc", [] { return new TextInputDialog; });
        row("frmPhoto_config", [] { return new MemberFolderDialog; });
        row("frmGetDirectoryPath", [] { return new FolderPicker; });
        // The editor gets a category filled by init_item_category with 1, plus a default user and
        // a default, unopened database handle.
        row("frmGetgubun", [] {
            ItemCategory category;
            init_item_category(category, 1);
            return new CategoryEditor(category, SessionUser(), QSqlDatabase());
        });
        // This and the telephony makers below dereference DataModule::instance(); they run only
        // from windows(), after its local DataModule exists.
        row("frmCtiConfig", [] {
            return new CtiConfigDialog(telephony_state(*DataModule::instance()), QSqlDatabase(), SessionUser(), {});
        });
        row("frmGetPort", [] { return new PortSearchWindow; });
        row("frmCtiViewManinfo", [] {
            DataModule &dm = *DataModule::instance();
            return new CallerInfoPopup(dm, telephony_state(dm).cti, nullptr);
        });
        row("frmCtiViewNoManinfo", [] {
            DataModule &dm = *DataModule::instance();
            return new UnknownCallerPopup(dm, telephony_state(dm).cti, nullptr);
        });
        // The toast is built from the telephony state's cti member alone, unlike the two popups
        // above, which also take the module and a null third argument.
        row("frmCtiCallmini", [] { return new CallToast(telephony_state(*DataModule::instance()).cti); });
        row("frmCtiNew", [] { return new UnregisteredNumberDialog; });
        row("frmCtiHangup", [] {
            DataModule &dm = *DataModule::instance();
            return new DialWindow(dm, telephony_state(dm));
        });
        row("frmCtiHangup_ring", [] {
            DataModule &dm = *DataModule::instance();
            return new RingWindow(dm, telephony_state(dm));
        });
        row("frmCtilogdelete_mode", [] { return new CallLogDeleteScopeDialog; });
        row("frmCtiLog", [] { return new CallLogWindow; });
        row("frmDataToExcel", [] { return new DataToExcelDialog; });
        row("frmGetZip", [] { return new PostalCodeLookup; });
        row("frmZipEdit", [] { return new PostalCodeEditor; });
        row("frmSmsMain", [] { return new MessageComposer; });
        row("frmSmsmode", [] { return new SendTargetDialog; });
        row("frmSmsSend_mode", [] { return new FoundNumbersDialog; });
        row("frmSmsSending", [] { return new SendProgress; });
        row("frmSmsSendResult", [] { return new SendTotalsDialog; });
        row("frmSmsCharge", [] { return new BalanceDialog; });
        row("frmSmsNotRegist", [] { return new SettingsMissingNotice; });
        row("frmSmsConfig", [] { return new SmsConfigDialog; });
        row("frmSms_mms_check", [] { return new SendRulesDialog; });
        row("frmSms_callbacknum_check", [] { return new CallbackNumberNotice; });
        row("frmEditdata", [] { return new RecordEditor; });
        row("frmViewManinfo", [] { return new DuplicateDialog; });
        row("frmOpen_document", [] { return new OpenDocumentDialog; });
        row("frmCheck_delete", [] { return new CheckDeleteDialog; });
        row("frmGetOffice", [] { return new OfficePicker; });
        row("frmGetEducationInfo", [] { return new EducationPicker; });
    }
    void windows()
    {
        QFETCH(QString, objectName);
        QFETCH(WindowMaker, make);
        // Made before the window, and therefore destroyed after it: locals are destroyed in
        // reverse order, so the window never outlives the module.
        DataModule dm;
        // The unique_ptr deletes the window when the row ends, so windows from earlier rows do not
        // pile up while later rows run.
        std::unique_ptr<QWidget> window(make());
        QCOMPARE(window->objectName(), objectName);
    }

    // The duplicate list asks the window manager for a title and nothing
    // else: no minimise, maximise or close box.
    void duplicateListHasNoBorderIcons()
    {
        // Made first so that the dialog is built while a module exists, as in windows().
        DataModule dm;
        DuplicateDialog dialog;
        const Qt::WindowFlags flags = dialog.windowFlags();
        // With CustomizeWindowHint set, Qt applies only the hints that are set explicitly, so the
        // title hint plus the absence of the four button hints below fully describe the frame.
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        for (const Qt::WindowType icon : {Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint,
                                          Qt::WindowCloseButtonHint, Qt::WindowSystemMenuHint})
            QVERIFY(!flags.testFlag(icon));
    }

    // Tested outside the table because here the editor is built with the user list as its parent.
    void userEditorBelongsToTheUserList()
    {
        DataModule dm;
        UserAdminWindow list;
        // Declared after the list, so it is destroyed first and removes itself from its parent
        // before the list deletes its children.
        UserEditor editor(&list);
        QCOMPARE(editor.objectName(), QStringLiteral("frmUserEdit"));
    }

    // The views the main window hosts, by view number, and the windows a view
    // switch closes, by position.
    void views()
    {
        // Three view numbers (SMS, voice and fax) lead to the same composer window, and ViewNone
        // maps to an empty name.
        const QList<QPair<int, const char *>> views{
            {ViewMemberList, "frmListdata"},  {ViewOffices, "frmListOffice"},     {ViewPrecedents, "frmPrecedent"},
            {ViewEducation, "frmListEducation"}, {ViewTrace, "frmTrace"},        {ViewCallLog, "frmCtiLog"},
            {ViewSms, "frmSmsMain"},          {ViewVoice, "frmSmsMain"},          {ViewFax, "frmSmsMain"},
            {ViewMemberReport, "frmListReport"}, {ViewCallReport, "frmListCtiReport"}, {ViewVisit, "frmVisit"},
            {ViewNone, ""}};
        // Each pair is unpacked by structured binding; the name is Latin-1 text, so fromLatin1
        // turns it into the QString that view_object_name returns.
        for (const auto &[view, name] : views)
            QCOMPARE(view_object_name(view), QString::fromLatin1(name));
        // The list is compared as a whole, so order and length both count: 17 entries, where an
        // empty string is a position without a window. The browser view sits at position 6
        // although it has no entry in the view-number table above.
        QCOMPARE(hosted_view_names(),
                 (QStringList{"frmListdata", "frmListOffice", "frmPrecedent", "frmListEducation", "", "frmTrace",
                              "frmMainBrowse", "frmCtiLog", "", "frmSmsMain", "frmListReport", "", "frmListCtiReport",
                              "", "", "", "frmVisit"}));
    }
};

// A hand-written main instead of a QTEST_ macro: the application object has to exist before the
// test object, and qExec still receives the command-line arguments.
int main(int argc, char *argv[])
{
    // As in the program: no shared GL contexts from the start; the browser
    // view makes them when it loads its engine.
    QApplication app(argc, argv);
    // Made after the QApplication, so its TempProgramFolder member is created while the
    // application object exists, and it is destroyed before the application when main returns.
    TestWindowNames test;
    // The exit status is qExec's, the number of failed tests, so the test runner sees any failure.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_names.moc"
