#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTabWidget;

namespace quorvic {

class ByteLimitedMemo;
class DataGrid;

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
    void showNoImage();
    void loadMmsSamples();
    void loadSamples();
    void fillAutoMessagePage();
    void openMemberQuery(const QString &condition, const QString &order);
    // The sample grids' columns and rows from their sizes.
    void layoutSampleGrids();

    // The saved member condition and order of the member search.
    QString memberCondition() const { return m_memberCondition; }
    QString memberOrder() const { return m_memberOrder; }

    // The recipient list of a sending page (lbTels, lbTels1, lbTels2).
    QListWidget *recipientList(ComposerPage page) const;
    // Adds a recipient to the active page's list: numbers of 10 to 14
    // digits, on the text page only mobile numbers ("01..."); the item is
    // the name cut to 8 code-page bytes and padded, ':' and the number
    // ("수신자:" and the number without a name). A number already listed is
    // skipped, silently in bulk mode, else with "이미 등록된 번호 입니다".
    void addRecipient(const QString &name, const QString &number, bool bulk);
    // The count label of each page follows its list.
    void updateRecipientCount();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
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
    QWidget *buildSendingPage(int index, const QString &suffix, int telBytes, bool withText);
    QWidget *buildReservationBox(SendingPage &page, const QString &suffix);
    QWidget *buildSymbolButtons();
    void buildConfigPage(QWidget *page);
    void buildLogPage(QWidget *page);
    void makeClickable(QLabel *label, std::function<void()> onClick);
    void setCounter(QLabel *label, const QString &text, const QColor &colour);
    SendingPage *sendingPage(ComposerPage page);

    int m_hosted = 1;
    int m_sampleKeyCounter = 0;
    bool m_shown = false;
    QString m_memberCondition;
    QString m_memberOrder;

    QWidget *m_pnNames = nullptr;
    DataGrid *m_rdgSms = nullptr;
    QSplitter *m_splitter = nullptr;
    QWidget *m_pnBase = nullptr;
    QTabWidget *m_pcSms = nullptr;
    QWidget *m_pnClose = nullptr;
    std::array<SendingPage, 3> m_pages;
    QLabel *m_labName = nullptr;
    QPushButton *m_sbSeekcharge = nullptr;
    QPushButton *m_sbCharge = nullptr;
    QTabWidget *m_pcSample = nullptr;
    QButtonGroup *m_rgSmscorporation = nullptr;
    QGroupBox *m_pnSurem = nullptr;
    QGroupBox *m_pnXroshot = nullptr;
    QPlainTextEdit *m_mmLog = nullptr;
    QHash<QObject *, std::function<void()>> m_clickLabels;
};

// Opens the composer as a free modal window of 900 x 640 on the page,
// without the member panel, owned by `owner`; returns when it has closed.
void open_free_composer(QWidget *owner, ComposerPage page);
// The same with recipients (name, number) added in bulk mode before it shows.
void open_free_composer(QWidget *owner, ComposerPage page, const QList<QPair<QString, QString>> &recipients);

// Makes views 9, 10 and 11 open the composer on their pages and the menu
// item "nnSmsconfig" open the free composer on its settings page.
void register_composer_views();

} // namespace quorvic
