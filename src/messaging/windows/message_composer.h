#pragma once

#include "base/oid_text.h"
#include "messaging/outgoing_message.h"
#include "messaging/recipient_items.h"
#include "messaging/send_activity.h"
#include "messaging/send_road.h"
#include "messaging/surem_send_task.h"
#include "messaging/xroshot_send.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMovie;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTabBar;
class QTabWidget;

namespace quorvic {

class ByteLimitedMemo;
class ComposerAutoPage;
struct SuremReservation;
class VoicePlayer;
class DataGrid;
class RecordSet;
class SampleGrid;
class SamplePictureModel;
class SendProgressHold;
struct MessagingSettings;

// The pages of pcSms, by their index.
enum class ComposerPage : int {
    Sms = 0,      // tsSms: text messages
    Voice = 1,    // tsVoice: voice survey
    Fax = 2,      // tsFax: fax
    Callback = 3, // tsCallback: automatic messages after calls
    Config = 4,   // tsConfig: service choice and account pages
    Log = 5,      // tsLog: send log
};

// The page a hosted view number opens: 9 text, 10 voice, 11 fax.
ComposerPage composer_page_for_view(int view);

// "휴대폰 문자 메시지 보내기": the one window in which text, voice and fax
// messages are written and addressed, the messaging service is chosen and
// the automatic messages are edited. Hosted in the main window's view panel
// (views 9, 10, 11) or a free modal window (open_free_composer). It frees
// itself when it closes.
class MessageComposer : public QWidget
{
    Q_OBJECT
public:
    // Hosted (flag 1) until an opener says otherwise.
    explicit MessageComposer(QWidget *owner = nullptr);
    ~MessageComposer() override;

    // 1 hosted in the main window, 0 a free window.
    int hosted() const { return m_hosted; }
    void setHosted(int hosted) { m_hosted = hosted; }

    ComposerPage activePage() const;
    void setActivePage(ComposerPage page);
    QTabWidget *pcSms() const { return m_pcSms; }

    // --- the window as a whole
    void initComposer();
    void formShow();
    void bcmdCloseClick();
    // The layout step of a page change: reservation to the next hour; on the
    // fax page the fax fields cleared and the member grid's mobile and home
    // columns hidden, elsewhere shown; the sample grids laid out.
    void pcSmsChange();
    // Before the active page changes from `leaving`: leaving the
    // automatic-message page or the settings page stores the automatic
    // messages into the data module's record and writes smsclient.ini. The
    // change itself is never refused.
    void pcSmsChanging(ComposerPage leaving);
    ComposerAutoPage *autoPage() const { return m_autoPage; }
    // Shows the panels, buttons and pages of the provider mode chosen in
    // rgSmscorporation.
    void showProviderControls();
    // Stores the chosen provider mode in smsclient.ini at once.
    void rgSmscorporationClick(int item);
    void resetTextLimits();

    // --- text page aids and counters
    void mmDataChange();
    void mmData1Change();
    void labClearClick();
    void sbSimbolClick(const QString &caption);
    void labNameClick();

    // --- reservation boxes
    // Every sending page to the date and the next full hour, minute "00".
    void setReservationTime(const QDateTime &now);
    // The day list of a sending page for the month; *day lowered to its last day.
    void fillReservationDays(ComposerPage page, int year, int month, int *day);
    // A year or month box of the page changed: its day list refilled, a day
    // beyond the month's end becoming its last day.
    void cbYearChange(ComposerPage page);

    // --- callback numbers and the send log
    void fillCallbackNumbers();
    void sbLogclearClick();
    void appendLog(const QString &line);

    // --- steps of the pages built elsewhere (member panel, samples,
    // voice and fax, automatic messages); each does its page's part.
    void clearFaxPage();
    void clearFaxCover();
    void clearFaxDocuments();

    // --- the voice page
    // Chooses a WAV file from the voice folder; the text then goes unused.
    void sbOpenClick();
    // Starts the recorder program beside the composer.
    void sbRecordClick();
    // Forgets the chosen file (the file stays on the disk).
    void sbWavdeleteClick();
    // Plays the chosen file, or stops it.
    void sbPlayClick();
    void playVoiceFile(const QString &path);
    void showPlaying();
    void showStopped();
    // Answer keys asked for: cbSurveynum's number when cbSurvey is ticked, else 0.
    int answerKeys() const;
    VoicePlayer *voicePlayer() const { return m_voicePlayer; }

    // --- the fax page
    void loadFaxCoverDefaults();
    void cbCoverClick();
    // Document field `tag` (1 to 4) gets a chosen file, or is emptied.
    void sbSendDocClick(int tag);
    void sbSendDocClearClick(int tag);
    // A keypad key: Tag 0 to 9 appends its digit, another its hint.
    void sbKeyClick(QAbstractButton *key);
    // The cover (when ticked) and the existing documents into the fax
    // document list; false when the list stays empty. A cover that can't be
    // written is reported and gives false.
    bool collectFaxDocuments();
    bool validateFax();
    QStringList faxDocuments() const { return m_faxDocuments; }
    // The cover file, "Temp/faxcover.txt" under the program folder.
    static QString faxCoverPath();
    void fillAutoMessagePage();

    // --- sample messages and pictures (composer_samples.cpp)
    // The sample grids' columns and rows from their sizes.
    void layoutSampleGrids();
    // The ten category tabs of the text samples, titled from the settings.
    void fillSampleTabs(const MessagingSettings &settings);
    // Reopens the sample query with the samples of the selected category
    // the user may see. Without a database connection it stays closed.
    void loadSamples();
    void tcExamChange();
    // A click on a sample: its title and text into the message.
    void dbmmSmssampleClick(int row);
    // The "x" of a sample: deleted after the confirmation (DELETEOK).
    void label1Click(int row);
    // "데이타 저장": the message as a sample of the selected category and its
    // picture as a sample picture (WRITEOK).
    void sbSaveClick();
    // Appends one sample row keyed from the window's counter; false after
    // showing why it was not saved.
    bool insertSample(const QString &key, const QString &title, const QString &text);
    // Lists the pictures of the picture folder (once per window).
    void loadMmsSamples();
    // One picture file into the list; false when it can't be read.
    bool addMmsSample(const QString &path, QString *error = nullptr);
    // A click on a sample picture attaches it.
    void mmsImageClick(int row);
    // "사진" and a double click on the picture: a chosen file attached.
    void sbGetimageClick();
    // Attaches the picture and previews it: a JPEG scaled to fit on white,
    // a GIF animated.
    void showMmsImage(const QString &path);
    // Detaches the picture and shows the placeholder.
    void showNoImage();
    void sbJpg_clearClick();
    // "삭제": the current sample picture's file deleted from the picture
    // folder after the confirmation (DELETEOK).
    void bcmdDel_mmssampleClick();
    RecordSet *sampleQuery() const { return m_fqrExam; }
    SamplePictureModel *samplePictures() const { return m_rmtMmsexam; }

    // --- the member search panel (hosted composer only)
    // Rebuilds and opens the member query. A condition given (even empty)
    // replaces the saved one: " WHERE ( %s ) " around a non-empty condition,
    // with the values of its '?' placeholders; a non-empty order replaces
    // the saved order. False after showing the database's error.
    bool openMemberQuery(const std::optional<QString> &condition, const QString &order,
                         const QVariantList &binds = {});
    // The quick search by the text of edName over name and company.
    void seekMembers();
    void clearSeekText();
    void bcmdAllseekClick();
    // The detailed search through the member search dialog.
    void sbSeekClick();
    // The current member's mobile number (text and voice pages) or fax
    // number (fax page) to the active page's list.
    void rdgSmsDblClick();
    // The numbers of every listed member, after the options dialog.
    void sbAddhphoneClick();
    RecordSet *memberQuery() const { return m_fqrSms; }

    // The saved member condition and order of the member search.
    QString memberCondition() const { return m_memberCondition; }
    QString memberOrder() const { return m_memberOrder; }

    // --- recipient lists
    // The recipient list of a sending page (lbTels, lbTels1, lbTels2).
    QListWidget *recipientList(ComposerPage page) const;
    // Its recipients as they stand now, each with the name and number its
    // item was made from.
    QList<Recipient> recipients(ComposerPage page) const;
    // Adds a recipient to the active page's list: numbers of 10 to 14
    // digits, on the text page only mobile numbers ("01..."). A number
    // already listed (the whole item) is skipped, silently in bulk mode,
    // else with "이미 등록된 번호 입니다".
    void addRecipient(const QString &name, const QString &number, bool bulk);
    // A fax recipient (at least 6 bytes) to the fax list, the same way.
    void addFaxRecipient(const QString &name, const QString &number, bool bulk);
    // The add buttons and Enter in the number fields: the active page's
    // number field checked, added under "수신자" and emptied.
    void sbSmsaddClick();
    // Removes the selected items of the active page's list.
    void labDelClick();
    // Empties the active page's list.
    void labAlldelClick();
    // The count label of each page follows its list.
    void updateRecipientCount();

    // --- the send road
    // The message being sent (prepared by the send road).
    OutgoingMessage &message() { return m_message; }
    // Whether the active page may be sent; false after showing the reason.
    bool validateMessage();
    // The send buttons of the three pages: the service by provider mode and
    // page, the confirmation of the text rules, the engine.
    void sbSendClick();
    // The result buttons: the result page of the service that sent.
    void sbResultClick();
    // Fill the message for a text send and ask for the confirmation; true
    // when the user confirmed.
    bool prepareSuremText(OutgoingMessage &message);
    bool prepareXroshotText(OutgoingMessage &message);
    void sendViaSurem();
    void sendViaXroshot();
    // The Surem engines: short messages, long and picture messages. The
    // page is checked and read here; the send goes on on a thread of its own.
    void sendSuremSms();
    void sendSuremMms();
    // A send of this composer is running (on a thread of its own). The
    // window's own close (its close box, "닫기") asks whether to stop it and
    // closes once it has ended; other closes (a view switch) leave it; the
    // program's close stops the send instead.
    bool isSending() const { return m_sending; }
    // While a send runs in any composer (SendActivity), the controls that
    // reach a service are off in every composer: the send and result
    // buttons, the settings page, the fax page's received faxes, the web
    // picture search and the balance and charge buttons.
    void holdServiceControls(bool held);
    // The Xroshot request of the last Xroshot send (for the engine).
    XroshotChoice lastXroshotChoice() const { return m_xroshotChoice; }

    // --- steps of the service and settings pages
    // The picture list of the next text message (the attached picture when
    // its file is there); true when it holds one.
    bool collectImages();
    QStringList pictureList() const { return m_pictureList; }
    // The Xroshot engine on the page of the choice's kind.
    void sendXroshotRequests(const XroshotChoice &choice);
    // What that send carries, read from the page.
    XroshotSendJob xroshotJob(const XroshotChoice &choice) const;

    // --- the services' pages, the settings dialog and the balance
    // (composer_service.cpp). Pages open in the document viewer of the
    // program folder; one that can't be started shows nothing.
    void showWebPage(const QString &url);
    void showXroshotPage(const QString &url, bool login);
    // Registers the do-nothing result callback, logs in when asked (a
    // missing account shows the settings notice, a refused log-in the
    // service's text), shows the page and logs out.
    void openXroshotPage(const QString &url, bool login);
    // When a stopped call has not returned from the service's library yet:
    // tells the user that nothing starts on that service until it has, and
    // returns true.
    bool refuseHeld(MessagingService service);
    // The notice that the accounts are not set up, then the settings page.
    void showSettingsIncomplete();
    // The settings dialog; after a save the callback numbers and category
    // titles are filled again from the file.
    void sbConfigClick();
    void sbSmsInfoClick();
    // The Surem balance and how many messages of each kind it pays for.
    void sbGetJangumClick();
    void sbXroshot_registClick();
    void sbUserinfoClick();
    void sbPayinfoClick();
    void sbMoneyinfoClick();
    void sbPasswordClick();
    void sbSendinfoClick();
    void sbFaxClick();
    void cmdCallbacknum_xroshotClick();
    void sbShow_webClick();
    void sbProductcompClick();
    void sbDocClick();
    void sbSmsMemberClick();
    void sbSmsChargeClick();
    void sbSmsResultClick();
    void sbSms_cancelClick();
    void sbPassword_suremClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The preview emptied: the animation stopped and dropped, both pictures cleared.
    void clearPicturePreview();
    // The controls that the three sending pages share, named per page.
    struct SendingPage
    {
        QLineEdit *edTel = nullptr;
        QListWidget *lbTels = nullptr;
        QLabel *labTel = nullptr;
        QRadioButton *rbBalsong = nullptr;
        QRadioButton *rbPro = nullptr;
        QComboBox *cbYear = nullptr;
        QComboBox *cbMonth = nullptr;
        QComboBox *cbDay = nullptr;
        QComboBox *cbSi = nullptr;
        QComboBox *cbBun = nullptr;
        QComboBox *cbSendtel = nullptr;
        QLineEdit *edTitle = nullptr;
        ByteLimitedMemo *mmData = nullptr;
        QLabel *labDatacount = nullptr;
    };

    void buildWindow();
    void buildMemberPanel();
    void updateMemberCount();
    bool addListItem(QListWidget *list, const Recipient &recipient, bool bulk);
    void setSending(bool on);
    // A dialog of this window is open (a question, the totals): it runs on
    // this window's stack, and the window must outlive it.
    bool ownDialogOpen() const;
    // The close asked for while sending: stop the send, close when it ended.
    void askToStopAndClose();
    // The question that close asks, naming the kind of send under way.
    QString closeQuestion() const;
    // Starts the Surem send of the job with its progress window; the send
    // ends in finishSend.
    void startSuremTask(SuremSendJob job);
    // The send has ended: the services free, the totals shown, the run over.
    void finishSend();
    void showBalanceDialog(qint64 balance, int n, int price, bool longMessage);
    struct SendEnd
    {
        bool callbackRefused = false;
        int total = 0;
        bool xroshot = false;
        // Stopped before every recipient went; `left`: with a call still
        // inside the service's library.
        bool stopped = false;
        bool left = false;
        // The recipients not sent are in the send log file.
        bool logged = false;
    };
    // An engine's end: the totals (or the callback notice) are shown once the
    // send is over.
    void endSend(const SendEnd &end);
    void showSendEnd(const SendEnd &end);
    // A send that was stopped: its log on screen and `cutLines` (totals,
    // recipients not sent) go to the send log file; false (after telling
    // why) when the file could not be written.
    bool writeSendLogFile(const QStringList &cutLines);
    SuremReservation reservation() const;
    QWidget *buildSendingPage(int index, const QString &suffix, int telBytes, bool withText);
    QWidget *buildReservationBox(SendingPage &page, const QString &suffix);
    QWidget *buildSymbolButtons();
    void buildVoiceControls(QWidget *parent, QBoxLayout *layout);
    void buildFaxArea(QWidget *area);
    QWidget *buildFaxKeypad(QWidget *parent);
    void buildConfigPage(QWidget *page);
    // The buttons and texts of the service choice and of both service panels.
    void buildServicePanels(QWidget *page, QBoxLayout *serviceLine);
    void buildLogPage(QWidget *page);
    void buildSamplePages(QWidget *tsSmssample, QWidget *tsMmssample);
    QWidget *buildPicturePanel(QWidget *parent);
    void makeClickable(QLabel *label, std::function<void()> onClick);
    void setCounter(QLabel *label, const QString &text, const QColor &colour);
    SendingPage *sendingPage(ComposerPage page);

    int m_hosted = 1;
    // Keys of the samples this window saves: a random start, one up per row.
    OidText m_sampleOid;
    bool m_shown = false;
    QString m_memberCondition;
    QVariantList m_memberBinds;
    QString m_memberOrder;
    OutgoingMessage m_message;
    bool m_sending = false;
    // From the send button to the totals, and while the services are used.
    std::optional<SendActivity::Run> m_sendRun;
    std::optional<SendActivity::Hold> m_serviceHold;
    // The Surem send going on, with its progress window.
    QPointer<SuremSendTask> m_suremTask;
    std::unique_ptr<SendProgressHold> m_suremProgress;
    // The Xroshot send going on, with its progress window.
    QPointer<XroshotSendTask> m_xroshotTask;
    std::unique_ptr<SendProgressHold> m_xroshotProgress;
    std::optional<SendEnd> m_sendEnd;
    // The window's own close asked for during the send (and answered Yes):
    // it closes once the send has ended.
    bool m_closeAfterSend = false;
    bool m_closeAsking = false;
    // "닫기" was pressed: the close is the user's, as by the close box.
    bool m_closeClicked = false;
    XroshotChoice m_xroshotChoice;
    QList<QPushButton *> m_sendButtons;

    QWidget *m_pnNames = nullptr;
    DataGrid *m_rdgSms = nullptr;
    RecordSet *m_fqrSms = nullptr;
    QLineEdit *m_edName = nullptr;
    QLabel *m_labCount = nullptr;
    QLabel *m_labJpg = nullptr;
    QLabel *m_labWav = nullptr;
    QSplitter *m_splitter = nullptr;
    QWidget *m_pnBase = nullptr;
    QTabWidget *m_pcSms = nullptr;
    ComposerAutoPage *m_autoPage = nullptr;
    int m_lastPage = 0;
    QWidget *m_pnClose = nullptr;
    std::array<SendingPage, 3> m_pages;
    QLabel *m_labName = nullptr;
    QPushButton *m_sbSeekcharge = nullptr;
    QPushButton *m_sbCharge = nullptr;
    QTabWidget *m_pcSample = nullptr;
    // The samples: the category tabs, the sample query and its grid, the
    // sample pictures and their grid; the attached picture's preview.
    QTabBar *m_tcExam = nullptr;
    RecordSet *m_fqrExam = nullptr;
    SampleGrid *m_dcgExam = nullptr;
    SamplePictureModel *m_rmtMmsexam = nullptr;
    bool m_mmsSamplesOpen = false;
    SampleGrid *m_dcgMmsexam = nullptr;
    QWidget *m_pnJpg = nullptr;
    QLabel *m_imgJpg = nullptr;
    QLabel *m_rxgifImg = nullptr;
    QMovie *m_gifMovie = nullptr;
    QButtonGroup *m_rgSmscorporation = nullptr;
    QGroupBox *m_pnSurem = nullptr;
    QGroupBox *m_pnXroshot = nullptr;
    QPlainTextEdit *m_mmLog = nullptr;
    QHash<QObject *, std::function<void()>> m_clickLabels;

    // Lists the Xroshot engine sends.
    QStringList m_pictureList;
    QStringList m_faxDocuments;
    bool m_faxCoverFailed = false;

    // The voice page.
    QPushButton *m_sbOpen = nullptr;
    QPushButton *m_sbRecord = nullptr;
    QPushButton *m_sbWavdelete = nullptr;
    QPushButton *m_sbPlay = nullptr;
    QCheckBox *m_cbSurvey = nullptr;
    QComboBox *m_cbSurveynum = nullptr;
    QProgressBar *m_mmLebelLeft = nullptr;
    QProgressBar *m_mmLebelRight = nullptr;
    VoicePlayer *m_voicePlayer = nullptr;

    // The fax page.
    QCheckBox *m_cbCover = nullptr;
    QLineEdit *m_edSendName = nullptr;
    QLineEdit *m_edSendTel = nullptr;
    QLineEdit *m_edSendTitle = nullptr;
    ByteLimitedMemo *m_edSendMemo = nullptr;
    std::array<QLineEdit *, 4> m_edSendDoc{};
};

// Opens the composer as a free modal window of 900 x 640 on the page,
// without the member panel, owned by `owner`; returns when it has closed.
void open_free_composer(QWidget *owner, ComposerPage page);
// The same with recipients (name, number) added in bulk mode before it shows.
void open_free_composer(QWidget *owner, ComposerPage page, const QList<QPair<QString, QString>> &recipients);

// The one-recipient composer of the record editor and the call log: a free
// window on the text page, the number added in single mode when it has more
// than 9 characters.
void open_composer_for(QWidget *owner, const QString &name, const QString &number);

// Makes views 9, 10 and 11 open the composer on their pages, the menu item
// "nnSmsconfig" open the free composer on its settings page, and installs
// open_composer_for as the main window's one-recipient composer.
void register_composer_views();

} // namespace quorvic
