// The composer's sample messages and sample pictures: the ten category tabs
// and their samples from table smsexam, saving the message as a sample,
// the picture folder MmsSample with its list in memory, and the attached
// picture of the text page with its preview.
#include "messaging/windows/message_composer.h"

#include "data/data_module.h"
#include "data/login.h"
#include "data/record_set.h"
#include "messaging/messaging_settings.h"
#include "messaging/sample_store.h"
#include "messaging/windows/byte_limited_memo.h"
#include "messaging/windows/sample_views.h"
#include "platform/program_folder.h"
#include "widgets/dialogs.h"
#include "widgets/grid_model.h"
#include "widgets/edit_end.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvic {

namespace {

// One question text shared by deleting a text sample and deleting a sample picture.
const QString kDeleteQuestion
    = QStringLiteral("선택하신 자료를 삭제 하시겠습니까 ?  삭제된 자료는 복구 할 수 없습니다.");
const QString kNoWriteRight = QStringLiteral("자료를 저장할 권한이 없습니다.");
const QString kNoDeleteRight = QStringLiteral("자료를 삭제할 권한이 없습니다.");
// The fixed size of the text page's picture box. The animator label sits inside it, 1 pixel in
// from each edge.
constexpr QSize kPreviewSize(120, 150);

// The cells of the sample grids: text samples 170 x 125, pictures 135 x 120.
constexpr QSize kTextCell(170, 125);
constexpr QSize kPictureCell(135, 120);

// The picture scaled to fit the box, proportions kept, on white.
bool is_still_picture(const QString &path)
{
    // The test is on the extension only, in any case. "photo.JPG" counts as still, while "a.png"
    // does not and showMmsImage hands it to QMovie.
    return path.endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive)
           || path.endsWith(QStringLiteral(".jpeg"), Qt::CaseInsensitive);
}

// The picture box of the text page: a double click chooses a picture.
class PictureBox : public QLabel
{
public:
    // The callback may be empty, in which case a double click does only what QLabel does.
    PictureBox(QWidget *parent, std::function<void()> onDoubleClick)
        : QLabel(parent), m_onDoubleClick(std::move(onDoubleClick))
    {
    }

protected:
    // The base handler runs first, then the callback, which here opens the picture chooser just as
    // the "사진" button does.
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        QLabel::mouseDoubleClickEvent(event);
        if (m_onDoubleClick)
            m_onDoubleClick();
    }

private:
    std::function<void()> m_onDoubleClick;
};

} // namespace

// ---------------------------------------------------------------- building

QWidget *MessageComposer::buildPicturePanel(QWidget *parent)
{
    m_pnJpg = new QWidget(parent);
    m_pnJpg->setObjectName(QStringLiteral("pnJpg"));
    m_pnJpg->setToolTip(QStringLiteral("이미지 불러오기"));
    auto *layout = new QVBoxLayout(m_pnJpg);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    m_imgJpg = new PictureBox(m_pnJpg, [this] { sbGetimageClick(); });
    m_imgJpg->setObjectName(QStringLiteral("imgJpg"));
    m_imgJpg->setToolTip(QStringLiteral("이미지 선택"));
    m_imgJpg->setFixedSize(kPreviewSize);
    m_imgJpg->setAlignment(Qt::AlignCenter);
    m_imgJpg->setAutoFillBackground(true);
    // A white palette with auto-fill, so the part of the box not covered by a scaled picture shows
    // white.
    QPalette white = m_imgJpg->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_imgJpg->setPalette(white);
    m_imgJpg->setFrameShape(QFrame::Box);
    layout->addWidget(m_imgJpg);

    // The animator lies over the picture box.
    m_rxgifImg = new QLabel(m_imgJpg);
    m_rxgifImg->setObjectName(QStringLiteral("rxgifImg"));
    // Inset by one pixel so the box frame stays visible. The 120 x 150 box gives a 118 x 148
    // animator at (1, 1).
    m_rxgifImg->setGeometry(m_imgJpg->rect().adjusted(1, 1, -1, -1));
    m_rxgifImg->setAlignment(Qt::AlignCenter);
    m_rxgifImg->setAutoFillBackground(true);
    m_rxgifImg->setPalette(white);
    // Mouse events pass through the animator, so a double click still reaches the PictureBox while
    // a GIF plays. The animator stays hidden until showMmsImage starts a movie.
    m_rxgifImg->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_rxgifImg->hide();

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    auto *sbGetimage = new QToolButton(m_pnJpg);
    sbGetimage->setObjectName(QStringLiteral("sbGetimage"));
    sbGetimage->setText(QStringLiteral("사진"));
    sbGetimage->setToolTip(QStringLiteral("이미지 선택"));
    auto *sbJpgClear = new QToolButton(m_pnJpg);
    sbJpgClear->setObjectName(QStringLiteral("sbJpg_clear"));
    sbJpgClear->setText(QStringLiteral("지우기"));
    sbJpgClear->setToolTip(QStringLiteral("첨부한 이미지 지우기"));
    buttons->addWidget(sbGetimage, 1);
    buttons->addWidget(sbJpgClear, 1);
    layout->addLayout(buttons);
    layout->addStretch();
    connect(sbGetimage, &QToolButton::clicked, this, &MessageComposer::sbGetimageClick);
    connect(sbJpgClear, &QToolButton::clicked, this, &MessageComposer::sbJpg_clearClick);
    return m_pnJpg;
}

void MessageComposer::buildSamplePages(QWidget *tsSmssample, QWidget *tsMmssample)
{
    // Text samples: the category tabs over their grid.
    auto *textLayout = new QVBoxLayout(tsSmssample);
    textLayout->setContentsMargins(2, 2, 2, 2);
    textLayout->setSpacing(0);
    m_tcExam = new QTabBar(tsSmssample);
    m_tcExam->setObjectName(QStringLiteral("tcExam"));
    m_tcExam->setShape(QTabBar::RoundedNorth);
    m_tcExam->setExpanding(false);
    m_tcExam->setUsesScrollButtons(true);
    m_tcExam->setDrawBase(true);
    // Ten tabs numbered 0 to 9 until fillSampleTabs gives them the stored titles. The tab index is
    // the category passed to sample_statement and sample_category_key.
    for (int i = 0; i < 10; ++i)
        m_tcExam->addTab(QString::number(i));
    textLayout->addWidget(m_tcExam);

    // Without a data module the record set gets a default QSqlDatabase. loadSamples checks the
    // module and its connection before opening anything.
    m_fqrExam = new RecordSet(DataModule::instance() ? DataModule::instance()->db() : QSqlDatabase(), this);
    m_fqrExam->setTable(QStringLiteral("smsexam"));
    m_fqrExam->setKeyColumn(QStringLiteral("OID"));
    m_fqrExam->setPageSize(0);
    m_fqrExam->setCutToColumnWidth(true);
    set_update_options(m_fqrExam, session_user());
    // Two workstations saving in the same second with the same number: the
    // insert is retried with the window's next number.
    m_fqrExam->setKeyMaker([this] { return QVariant(m_sampleOid.next()); });

    auto *model = new GridModel(m_fqrExam, this);
    // The grid shows TITLE as its model column, and TextSampleDelegate draws the cells at the 170
    // x 125 base size.
    model->setColumns({{QStringLiteral("TITLE"), QStringLiteral("제목")}, {QStringLiteral("DOC"), QStringLiteral("내용")}});
    m_dcgExam = new SampleGrid(tsSmssample);
    m_dcgExam->setObjectName(QStringLiteral("dcgExam"));
    m_dcgExam->setCellBase(kTextCell);
    // Only the text grid shows delete marks. Their clicks go to label1Click with the row.
    m_dcgExam->setDeleteMarks(true);
    m_dcgExam->setModel(model);
    m_dcgExam->setModelColumn(0);
    m_dcgExam->setItemDelegate(new TextSampleDelegate(m_dcgExam));
    textLayout->addWidget(m_dcgExam, 1);
    connect(m_tcExam, &QTabBar::currentChanged, this, [this] { tcExamChange(); });
    connect(m_dcgExam, &SampleGrid::cellClicked, this, &MessageComposer::dbmmSmssampleClick);
    connect(m_dcgExam, &SampleGrid::deleteClicked, this, &MessageComposer::label1Click);

    // Sample pictures: their grid and the buttons under it.
    auto *pictureLayout = new QVBoxLayout(tsMmssample);
    pictureLayout->setContentsMargins(2, 2, 2, 2);
    pictureLayout->setSpacing(2);
    // The picture samples come from files in MmsSample, not from the database. The model stays
    // empty until loadMmsSamples or addMmsSample appends to it.
    m_rmtMmsexam = new SamplePictureModel(this);
    m_dcgMmsexam = new SampleGrid(tsMmssample);
    m_dcgMmsexam->setObjectName(QStringLiteral("dcgMmsexam"));
    m_dcgMmsexam->setCellBase(kPictureCell);
    m_dcgMmsexam->setModel(m_rmtMmsexam);
    m_dcgMmsexam->setItemDelegate(new SamplePictureDelegate(m_dcgMmsexam));
    pictureLayout->addWidget(m_dcgMmsexam, 1);
    connect(m_dcgMmsexam, &SampleGrid::cellClicked, this, &MessageComposer::mmsImageClick);

    auto *buttons = new QHBoxLayout;
    auto *web = new QPushButton(QStringLiteral("웹이미지"), tsMmssample);
    web->setObjectName(QStringLiteral("sbShow_webimage"));
    web->setToolTip(QStringLiteral("인터넷을 통한\n이미지 검색"));
    auto *del = new QPushButton(QStringLiteral("삭제"), tsMmssample);
    del->setObjectName(QStringLiteral("bcmdDel_mmssample"));
    auto *close = new QPushButton(QStringLiteral("닫기"), tsMmssample);
    close->setObjectName(QStringLiteral("BitBtn4"));
    buttons->addWidget(web);
    buttons->addStretch();
    buttons->addWidget(del);
    buttons->addWidget(close);
    pictureLayout->addLayout(buttons);
    connect(web, &QPushButton::clicked, this, &MessageComposer::sbShow_webClick);
    connect(del, &QPushButton::clicked, this, &MessageComposer::bcmdDel_mmssampleClick);
    connect(close, &QPushButton::clicked, this, &MessageComposer::bcmdCloseClick);
}

// Both grids are null-checked, so this may run before buildSamplePages has made them.
void MessageComposer::layoutSampleGrids()
{
    if (m_dcgExam)
        m_dcgExam->layoutCells();
    if (m_dcgMmsexam)
        m_dcgMmsexam->layoutCells();
}

// ---------------------------------------------------------------- text samples

void MessageComposer::fillSampleTabs(const MessagingSettings &settings)
{
    // Signals are blocked while tabs are renamed and the index restored, so currentChanged does
    // not reload the samples here. qMax turns -1, meaning no current tab, into the first tab. Only
    // as many titles as there are tabs are used, so twelve titles rename ten tabs.
    const int current = m_tcExam->currentIndex();
    {
        const QSignalBlocker block(m_tcExam);
        for (int i = 0; i < int(settings.EXAMTITLE.size()) && i < m_tcExam->count(); ++i)
            m_tcExam->setTabText(i, settings.EXAMTITLE[size_t(i)]);
        m_tcExam->setCurrentIndex(qMax(0, current));
    }
}

void MessageComposer::loadSamples()
{
    // Closed first, so when there is no open connection the grid shows nothing rather than the
    // previous category.
    m_fqrExam->close();
    DataModule *dm = DataModule::instance();
    if (!dm || !dm->db().isOpen())
        return;
    QVariantList binds;
    // The statement depends on the current tab and the session user. Its bind values come back
    // through binds and go to open together with it.
    const QString sql = sample_statement(m_tcExam->currentIndex(), session_user(), dm->db(), &binds);
    if (!m_fqrExam->open(sql, binds))
        show_message(this, m_fqrExam->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
}

void MessageComposer::tcExamChange()
{
    loadSamples();
}

void MessageComposer::dbmmSmssampleClick(int row)
{
    // Ignores clicks when the record set is closed or empty, or the row is out of range.
    if (!m_fqrExam->isOpen() || m_fqrExam->isEmpty() || row < 0 || row >= m_fqrExam->rowCount())
        return;
    // The current row is moved before text() is read, so TITLE and DOC come from the clicked
    // sample.
    m_fqrExam->setCurrentRow(row);
    SendingPage &p = m_pages[0];
    p.mmData->clear();
    p.edTitle->setText(m_fqrExam->text(QStringLiteral("TITLE")));
    // Put in by the program: a sample longer than the limit still shows
    // whole, and the counter turns red.
    p.mmData->setPlainText(sample_memo_from_doc(m_fqrExam->text(QStringLiteral("DOC"))));
}

void MessageComposer::label1Click(int row)
{
    // The clicked row is made current before the rights check, so remove() deletes that row.
    if (!m_fqrExam->isOpen() || m_fqrExam->isEmpty() || row < 0 || row >= m_fqrExam->rowCount())
        return;
    m_fqrExam->setCurrentRow(row);
    // Deleting needs DELETEOK to be exactly 1. The question is asked only after that check passes.
    if (session_user().DELETEOK != 1) {
        show_message(this, kNoDeleteRight, {}, QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    if (!ask_yes_no(this, kDeleteQuestion, QStringLiteral("확인")))
        return;
    if (!m_fqrExam->remove())
        show_message(this, m_fqrExam->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
}

bool MessageComposer::insertSample(const QString &key, const QString &title, const QString &text)
{
    // Opens the record set on demand with the current tab's category. If it is still closed, there
    // is no connection and nothing is saved.
    if (!m_fqrExam->isOpen())
        loadSamples();
    if (!m_fqrExam->isOpen()) {
        show_message(this, QStringLiteral("데이타베이스에 연결되어 있지 않아 문자 샘플을 저장하지 못했습니다."), {},
                     QMessageBox::Ok, QMessageBox::Warning);
        return false;
    }
    if (!m_fqrExam->append()) {
        show_message(this, m_fqrExam->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
        return false;
    }
    // Every sample carries the user who saved it, whatever the setting for
    // owner stamps: the data scope reads it back by DDNAME or SOSOCK.
    const SessionUser &user = session_user();
    m_fqrExam->setValue(QStringLiteral("OID"), m_sampleOid.next());
    m_fqrExam->setValue(QStringLiteral("USERID"), user.USERID);
    m_fqrExam->setValue(QStringLiteral("DDNAME"), user.NAME);
    m_fqrExam->setValue(QStringLiteral("SOSOCK"), user.SOSOCK);
    // TABOID carries the current tab's category key, which files the sample under that tab.
    m_fqrExam->setValue(QStringLiteral("TABOID"), key);
    m_fqrExam->setValue(QStringLiteral("TITLE"), title);
    m_fqrExam->setValue(QStringLiteral("DOC"), text);
    if (!m_fqrExam->post()) {
        // A failed post goes to end_edit together with the record set and the error message.
        end_edit(this, m_fqrExam, QStringLiteral("문자 샘플을 저장하지 못했습니다.\n%1").arg(m_fqrExam->lastError()));
        return false;
    }
    return true;
}

void MessageComposer::sbSaveClick()
{
    // Runs only on the text page. Either text or a picture is needed, and a title only when there
    // is text.
    if (activePage() != ComposerPage::Sms)
        return;
    SendingPage &p = m_pages[0];
    const QString key = sample_category_key(m_tcExam->currentIndex());
    const QString text = p.mmData->toPlainText();
    // m_labJpg holds the attached picture's path: showMmsImage sets it and showNoImage empties it.
    const QString picture = m_labJpg->text();
    if (text.isEmpty() && picture.isEmpty()) {
        show_message(this, QStringLiteral("내용 또는 이미지파일이 없습니다. 내용을 입력해 주세요 "));
        p.mmData->setFocus();
        return;
    }
    if (!text.isEmpty() && p.edTitle->text().isEmpty()) {
        show_message(this, QStringLiteral("제목을 입력해 주세요 "));
        p.edTitle->setFocus();
        return;
    }
    if (session_user().WRITEOK != 1) {
        show_message(this, kNoWriteRight, {}, QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    // The text is saved before the picture is copied. If the insert fails, the picture is not
    // copied either. A picture with no text adds no row to smsexam.
    if (!text.isEmpty() && !insertSample(key, p.edTitle->text(), sample_doc_from_memo(text)))
        return;
    // A picture path that names no file is skipped without a message.
    if (picture.isEmpty() || !QFileInfo(picture).isFile())
        return;
    QString target;
    QString error;
    switch (copy_into_sample_folder(picture, mms_sample_folder(), &target, &error)) {
    case SampleCopy::Copied:
        if (!addMmsSample(target, &error))
            show_message(this, error, {}, QMessageBox::Ok, QMessageBox::Warning);
        break;
    case SampleCopy::AlreadyThere:
        // A picture of that name is a sample already: neither copied nor
        // listed again.
        break;
    case SampleCopy::Failed:
        show_message(this, error, {}, QMessageBox::Ok, QMessageBox::Warning);
        break;
    }
}

// ---------------------------------------------------------------- sample pictures

void MessageComposer::loadMmsSamples()
{
    // The folder is read only once. After the flag is set, every later call returns at once.
    if (m_mmsSamplesOpen)
        return;
    m_mmsSamplesOpen = true;
    // A picture that cannot be read is logged with qWarning and skipped, and the rest are still
    // listed.
    for (const QString &path : list_sample_pictures(mms_sample_folder())) {
        QString error;
        if (!addMmsSample(path, &error))
            qWarning("%s", qPrintable(error));
    }
}

// A readable picture is appended at the end of the model. Otherwise error carries the reason and
// the model is unchanged.
bool MessageComposer::addMmsSample(const QString &path, QString *error)
{
    SamplePicture picture;
    if (!read_sample_picture(path, &picture, error))
        return false;
    m_rmtMmsexam->append(picture);
    m_mmsSamplesOpen = true;
    return true;
}

void MessageComposer::mmsImageClick(int row)
{
    if (row < 0 || row >= m_rmtMmsexam->rowCount())
        return;
    // The path as listed: on this platform another case names no file.
    showMmsImage(m_rmtMmsexam->picture(row).path);
}

void MessageComposer::sbGetimageClick()
{
    // The chooser opens in the sample folder. A cancelled choice returns an empty path and leaves
    // the attached picture as it was.
    const QString path = pick_open_file(this, QStringLiteral("이미지 선택( *.jpg,   *.gif )"), mms_sample_folder(),
                                        QStringLiteral("JPEG Image File (*.jpg);;Gif Image File (*.gif)"));
    if (!path.isEmpty())
        showMmsImage(path);
}

void MessageComposer::clearPicturePreview()
{
    // The movie is stopped and detached from the label before it is deleted, so the label never
    // refers to a deleted movie. Both labels are then emptied.
    if (m_gifMovie) {
        m_gifMovie->stop();
        m_rxgifImg->setMovie(nullptr);
        delete m_gifMovie;
        m_gifMovie = nullptr;
    }
    m_rxgifImg->clear();
    m_imgJpg->clear();
}

void MessageComposer::showMmsImage(const QString &path)
{
    // The path is stored and the old preview removed before the new file is read.
    m_labJpg->setText(path);
    clearPicturePreview();
    if (is_still_picture(path)) {
        m_rxgifImg->hide();
        const QImage picture(path);
        if (picture.isNull()) {
            show_message(this, QStringLiteral("이미지 파일을 읽을 수 없습니다.\n%1").arg(path), {}, QMessageBox::Ok,
                         QMessageBox::Warning);
            return;
        }
        // Scaled to the contents rectangle, inside the frame. repaint draws it at once instead of
        // waiting for the event loop.
        m_imgJpg->setPixmap(fitted_on_white(picture, m_imgJpg->contentsRect().size()));
        m_imgJpg->repaint();
        return;
    }
    // Anything else is taken as an animated GIF.
    m_gifMovie = new QMovie(path, QByteArray(), this);
    if (!m_gifMovie->isValid()) {
        delete m_gifMovie;
        m_gifMovie = nullptr;
        m_rxgifImg->hide();
        show_message(this, QStringLiteral("이미지 파일을 읽을 수 없습니다.\n%1").arg(path), {}, QMessageBox::Ok,
                     QMessageBox::Warning);
        return;
    }
    // Frame 0 is read first to learn the frame size. The frame is scaled, keeping proportions,
    // only when it is larger than the box in either direction. A 236 x 296 frame in the 118 x 148
    // box becomes 118 x 148, while a 100 x 100 frame keeps its size.
    m_gifMovie->jumpToFrame(0);
    const QSize frame = m_gifMovie->currentImage().size();
    const QSize box = m_rxgifImg->size();
    if (frame.width() > box.width() || frame.height() > box.height())
        m_gifMovie->setScaledSize(frame.scaled(box, Qt::KeepAspectRatio));
    m_rxgifImg->setMovie(m_gifMovie);
    m_rxgifImg->show();
    // Raised so the animator covers the picture box beneath it.
    m_rxgifImg->raise();
    m_gifMovie->start();
    m_rxgifImg->repaint();
}

// The attached path is cleared and any movie removed. The placeholder is shown unscaled, and if it
// is missing the box is left empty.
void MessageComposer::showNoImage()
{
    m_labJpg->clear();
    clearPicturePreview();
    m_rxgifImg->hide();
    // The placeholder at its own size.
    const QString placeholder = program_path(QStringLiteral("System/NoMmsPicture.jpg"));
    if (QFileInfo(placeholder).isFile())
        m_imgJpg->setPixmap(QPixmap(placeholder));
}

void MessageComposer::sbJpg_clearClick()
{
    showNoImage();
}

void MessageComposer::bcmdDel_mmssampleClick()
{
    if (m_rmtMmsexam->rowCount() == 0)
        return;
    // The current cell is deleted, or row 0 when no cell is current. The rights check and the
    // question come before anything is removed.
    const QModelIndex current = m_dcgMmsexam->currentIndex();
    const int row = current.isValid() ? current.row() : 0;
    if (session_user().DELETEOK != 1) {
        show_message(this, kNoDeleteRight, {}, QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    if (!ask_yes_no(this, kDeleteQuestion, QStringLiteral("확인")))
        return;
    QString error;
    const SamplePicture chosen = m_rmtMmsexam->picture(row);
    // The file is removed before the model row. When removal fails, the list and the preview stay
    // as they were.
    if (!remove_sample_picture(chosen.path, mms_sample_folder(), &error, chosen.file)) {
        show_message(this, error, {}, QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    m_rmtMmsexam->removeAt(row);
    // The text page's attached picture is cleared, whether or not it was the deleted sample.
    showNoImage();
}

} // namespace quorvic
