/*
 * Builds the print setup dialog as six tabs over one PrintSetup copy held in m_setup: a basic tab
 * for entry 0, one margin tab for each label entry 1 to 3, a tab of clickable start sheets and a
 * tab of name and postal-code options. A show the program asks for resets m_setup, loads the
 * Normal section into it and copies it into the controls through showPrintSetup, and the default
 * button does the same from the Default section. Saving first clamps each start field to its
 * sheet, then readControls copies the controls back over m_setup and save_print_setup writes it to
 * the Normal section; the dialog closes only when that succeeds. m_entry holds each entry's
 * controls, and a pointer no tab created stays null, which is how the show and read steps skip
 * controls an entry lacks.
 */
#include "printing/windows/print_setup_dialog.h"

#include "settings/settings_io.h"
#include "widgets/dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvic {

namespace {

// Sheets of the start positions: columns x rows, numbered down each column.
struct Sheet
{
    int columns;
    int rows;
    const char *caption;
};
// Index 0 is an empty row so entry numbers 1 to 3 index the table directly; a sheet's cell count
// is columns times rows, e.g. 3 * 9 = 27 for entry 1.
const Sheet kSheets[4] = {
    {0, 0, ""},
    {3, 9, "소봉투 라벨 ( 3 *  9 = 27개 )"},
    {2, 8, "대봉투 라벨 ( 2 * 8 = 16개 )"},
    {2, 4, "택배 라벨 ( 2 * 4 = 8개 )"},
};

QString number_text(float value)
{
    // Shows a stored float in the text form settings_io gives it, read as Latin-1.
    return QString::fromLatin1(settings_io::float_text(value));
}

// Margins, heights and gaps: a decimal number, anything else 0.
float read_number(const QLineEdit *edit)
{
    bool ok = false;
    // The text is trimmed first, so " 12.5 " reads as 12.5; a failed conversion, which includes an
    // empty field or "12mm", gives 0 rather than a partial value.
    const double v = edit->text().trimmed().toDouble(&ok);
    return ok ? float(v) : 0.0f;
}

// Start positions: the text's leading digits, 0 when there are none.
int leading_number(const QString &text)
{
    int value = 0;
    int digits = 0;
    for (QChar c : text.trimmed()) {
        // Stops at the first non-digit or after nine digits, so the value stays below
        // 1,000,000,000 and cannot overflow int; " 12a" gives 12 and "a12" gives 0.
        if (!c.isDigit() || digits >= 9)
            break;
        value = value * 10 + c.digitValue();
        ++digits;
    }
    return value;
}

// Object names and captions of the five position radios; each index is the radio's id in
// m_positions and the zipcode_position value it is shown for.
const char *const kPositionButtons[5] = {"rbZipcode", "rbMan", "rbOffice", "rbOffice2", "rbAddr"};
const char *const kPositionCaptions[5] = {"우편번호 왼쪽상단", "받는사람 왼쪽상단", "업체명 왼쪽상단",
                                          "업체명 왼쪽상단(담당자 생략)", "주소 왼쪽상단"};

} // namespace

PrintSetupDialog::PrintSetupDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPrnCfg"));
    setWindowTitle(QStringLiteral("프린트 용지 여백설정"));

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("pcConfig"));
    // Tab order follows the entry numbers: entry 0 on the basic tab, then entries 1 to 3 on the
    // three margin tabs.
    m_tabs->addTab(buildBasicTab(), QStringLiteral("기본 환경"));
    m_tabs->addTab(buildLabelTab(1), QStringLiteral("소 봉투여백"));
    m_tabs->addTab(buildLabelTab(2), QStringLiteral("대 봉투여백"));
    m_tabs->addTab(buildLabelTab(3), QStringLiteral("택배 여백"));
    // The sheet tab creates the start fields of entries 1 to 3, which showPrintSetup, readControls
    // and the destructor use through m_entry[n].start.
    m_tabs->addTab(buildSheetTab(), QStringLiteral("지원용지 규격"));
    m_tabs->addTab(buildOtherTab(), QStringLiteral("기타 설정"));

    m_sbDefault0 = new QPushButton(QStringLiteral("기본값 읽기"), this);
    m_sbDefault0->setObjectName(QStringLiteral("sbDefault0"));
    m_bcmdSave = new QPushButton(QStringLiteral("저장"), this);
    m_bcmdSave->setObjectName(QStringLiteral("bcmdSave"));
    m_bcmdClose = new QPushButton(QStringLiteral("닫기"), this);
    m_bcmdClose->setObjectName(QStringLiteral("bcmdClose"));
    // With no auto-default button, Enter does not press Save or Close; the number fields turn it
    // into a focus move instead.
    for (QPushButton *b : {m_sbDefault0, m_bcmdSave, m_bcmdClose})
        b->setAutoDefault(false);
    connect(m_sbDefault0, &QPushButton::clicked, this, &PrintSetupDialog::sbDefault0Click);
    connect(m_bcmdSave, &QPushButton::clicked, this, &PrintSetupDialog::bcmdSaveClick);
    connect(m_bcmdClose, &QPushButton::clicked, this, &PrintSetupDialog::bcmdCloseClick);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_sbDefault0);
    buttons->addStretch();
    buttons->addWidget(m_bcmdSave);
    buttons->addWidget(m_bcmdClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(buttons);
}

PrintSetupDialog::~PrintSetupDialog()
{
    // A start field losing the focus while the window goes would clamp on a
    // dialog that is half destroyed.
    for (int n = 1; n <= 3; ++n)
        disconnect(m_entry[n].start, nullptr, this, nullptr);
}

int PrintSetupDialog::sheetCells(int entry)
{
    // Entry 0 and any number outside 1 to 3 have no sheet and get 0 cells.
    if (entry < 1 || entry > 3)
        return 0;
    return kSheets[entry].columns * kSheets[entry].rows;
}

QLineEdit *PrintSetupDialog::numberField(const QString &name, int maxLength)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(name);
    // maxLength counts characters: margins get 4, label heights and gaps 6.
    edit->setMaxLength(maxLength);
    edit->setMaximumWidth(70);
    edit->setAlignment(Qt::AlignRight);
    // Enter moves on to the next control.
    edit->installEventFilter(this);
    return edit;
}

QComboBox *PrintSetupDialog::fontList(const QString &name)
{
    auto *combo = new QComboBox(this);
    combo->setObjectName(name);
    // Editable, so a font not among the four listed can be typed or shown by setCurrentText and is
    // kept as the current text.
    combo->setEditable(true);
    combo->addItems({QStringLiteral("굴림체"), QStringLiteral("바탕체"), QStringLiteral("궁서체"), QStringLiteral("돋움체")});
    return combo;
}

QSlider *PrintSetupDialog::sizeBar(const QString &name, int min, int max)
{
    auto *bar = new QSlider(Qt::Horizontal, this);
    bar->setObjectName(name);
    bar->setRange(min, max);
    // A page step and tick interval of 1 make each click or tick one size step.
    bar->setPageStep(1);
    bar->setTickPosition(QSlider::TicksBelow);
    bar->setTickInterval(1);
    bar->setMinimumWidth(140);
    return bar;
}

QWidget *PrintSetupDialog::buildBasicTab()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsBasic"));
    // The basic tab holds only entry 0's four margins and font; its other EntryControls pointers
    // stay null.
    EntryControls &c = m_entry[0];
    c.top = numberField(QStringLiteral("edTop0"), 4);
    c.left = numberField(QStringLiteral("edLeft0"), 4);
    c.right = numberField(QStringLiteral("edRight0"), 4);
    c.bottom = numberField(QStringLiteral("edBottom0"), 4);
    c.font = fontList(QStringLiteral("cbFont0"));

    auto *margins = new QGroupBox(QStringLiteral("용지 여백"), page);
    auto *form = new QFormLayout(margins);
    // Each margin field shares a row with its unit label and a stretch, so the field keeps its
    // 70-pixel maximum width.
    auto mm = [this](QLineEdit *edit) {
        auto *row = new QHBoxLayout;
        row->addWidget(edit);
        row->addWidget(new QLabel(QStringLiteral("MM"), this));
        row->addStretch();
        return row;
    };
    form->addRow(QStringLiteral("위쪽"), mm(c.top));
    form->addRow(QStringLiteral("왼쪽"), mm(c.left));
    form->addRow(QStringLiteral("오른쪽"), mm(c.right));
    form->addRow(QStringLiteral("아래쪽"), mm(c.bottom));
    form->addRow(QStringLiteral("글꼴"), c.font);

    auto *bottom = new QGroupBox(QStringLiteral("출력물 하단 문자열"), page);
    m_edPrnbottom = new QLineEdit(bottom);
    m_edPrnbottom->setObjectName(QStringLiteral("edPrnbottom"));
    m_edPrnbottom->setMaxLength(80);
    auto *bl = new QVBoxLayout(bottom);
    bl->addWidget(m_edPrnbottom);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(margins);
    layout->addWidget(bottom);
    layout->addStretch();
    return page;
}

QWidget *PrintSetupDialog::buildLabelTab(int entry)
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsLabel%1").arg(entry));
    // Entry 3 gets no hint, bold box or size sliders, so those pointers stay null for it and the
    // show and read steps leave its stored values alone.
    EntryControls &c = m_entry[entry];
    const QString n = QString::number(entry);
    c.left = numberField(QStringLiteral("edLeft") + n, 4);
    c.right = numberField(QStringLiteral("edRight") + n, 4);
    c.top = numberField(QStringLiteral("edTop") + n, 4);
    c.bottom = numberField(QStringLiteral("edBottom") + n, 4);
    c.height = numberField(QStringLiteral("edHeight") + n, 6);
    c.space = numberField(QStringLiteral("edSpace") + n, 6);
    c.border = new QCheckBox(QStringLiteral("라벨 테두리 출력"), page);
    c.border->setObjectName(QStringLiteral("cbBoderline") + n);
    c.font = fontList(QStringLiteral("cbFont") + n);

    auto *geometry = new QGroupBox(QStringLiteral("여백"), page);
    auto *grid = new QGridLayout(geometry);
    // Each caption column takes three grid columns, caption, field and unit: col 0 fills grid
    // columns 0 to 2 and col 1 fills 3 to 5.
    auto add = [&](int row, int col, const QString &caption, QWidget *w, const QString &unit) {
        grid->addWidget(new QLabel(caption, geometry), row, col * 3);
        grid->addWidget(w, row, col * 3 + 1);
        grid->addWidget(new QLabel(unit, geometry), row, col * 3 + 2);
    };
    add(0, 0, QStringLiteral("왼쪽"), c.left, QStringLiteral("MM"));
    add(0, 1, QStringLiteral("오른쪽"), c.right, QStringLiteral("MM"));
    add(1, 0, QStringLiteral("위쪽"), c.top, QStringLiteral("MM"));
    add(1, 1, QStringLiteral("아래쪽"), c.bottom, QStringLiteral("MM"));
    add(2, 0, QStringLiteral("라벨높이"), c.height, QStringLiteral("(단위:Pixel)"));
    add(2, 1, QStringLiteral("라벨간격"), c.space, QStringLiteral("MM"));
    if (entry != 3) {
        const QString hint = entry == 1 ? QStringLiteral("3*9 이면  113\n3*8 이면  128")
                                        : QStringLiteral("2*8 이면  128\n2*7 이면  142");
        auto *hintLabel = new QLabel(hint, geometry);
        hintLabel->setObjectName(QStringLiteral("labHint") + n);
        // The hint sits in row 3 below the fields, spanning grid columns 1 to 4.
        grid->addWidget(hintLabel, 3, 1, 1, 4);
    }

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(geometry);
    auto *options = new QHBoxLayout;
    options->addWidget(c.border);
    options->addWidget(new QLabel(QStringLiteral("글꼴"), page));
    options->addWidget(c.font);
    if (entry != 3) {
        c.bold = new QCheckBox(QStringLiteral("굵은 글씨"), page);
        c.bold->setObjectName(QStringLiteral("cbBold") + n);
        options->addWidget(c.bold);
    }
    options->addStretch();
    layout->addLayout(options);

    if (entry != 3) {
        const bool small = entry == 1;
        const QString s = small ? QStringLiteral("s") : QStringLiteral("l");
        // Ranges differ between the small and large sheet, e.g. the address size runs 9 to 11 for
        // entry 1 and 7 to 12 for entry 2; QSlider clamps a stored size outside its range to the
        // nearest end, and readControls writes back that clamped value.
        c.sizeAddr = sizeBar(QStringLiteral("tbFontsize_addr") + s, small ? 9 : 7, small ? 11 : 12);
        c.sizeOffice = sizeBar(QStringLiteral("tbFontsize_office") + s, small ? 5 : 7, small ? 10 : 12);
        c.sizeBranch = sizeBar(QStringLiteral("tbFontsize_branch") + s, small ? 5 : 6, small ? 10 : 11);
        c.sizeDuty = sizeBar(QStringLiteral("tbFontsize_duty") + s, small ? 5 : 6, small ? 10 : 11);
        c.sizeName = sizeBar(QStringLiteral("tbFontsize_name") + s, small ? 7 : 10, small ? 11 : 15);
        auto *sizes = new QGroupBox(QStringLiteral("글자 크기"), page);
        auto *form = new QFormLayout(sizes);
        auto sized = [this](QSlider *bar) {
            auto *row = new QHBoxLayout;
            auto *value = new QLabel(this);
            value->setMinimumWidth(24);
            // The number label changes only through valueChanged, so it shows a value once the
            // slider's value has changed after this connection.
            connect(bar, &QSlider::valueChanged, value, [value](int v) { value->setNum(v); });
            row->addWidget(bar);
            row->addWidget(value);
            return row;
        };
        form->addRow(QStringLiteral("주소"), sized(c.sizeAddr));
        form->addRow(QStringLiteral("회사명"), sized(c.sizeOffice));
        form->addRow(QStringLiteral("부서"), sized(c.sizeBranch));
        form->addRow(QStringLiteral("직책"), sized(c.sizeDuty));
        form->addRow(QStringLiteral("이름"), sized(c.sizeName));
        layout->addWidget(sizes);
    }
    layout->addStretch();
    return page;
}

QWidget *PrintSetupDialog::buildSheetTab()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsSheets"));
    auto *layout = new QHBoxLayout(page);
    for (int entry = 1; entry <= 3; ++entry) {
        const Sheet &sheet = kSheets[entry];
        auto *box = new QGroupBox(QString::fromUtf8(sheet.caption), page);
        box->setObjectName(QStringLiteral("gbSheet%1").arg(entry));
        auto *v = new QVBoxLayout(box);
        auto *cells = new QGridLayout;
        cells->setSpacing(2);
        for (int col = 0; col < sheet.columns; ++col) {
            for (int row = 0; row < sheet.rows; ++row) {
                // Numbering runs down each column: on the 3 x 9 sheet, column 1 row 2 is 1 * 9 + 2
                // + 1 = 12.
                const int number = col * sheet.rows + row + 1;
                auto *cell = new QToolButton(box);
                cell->setObjectName(QStringLiteral("spNum%1_%2").arg(entry).arg(number));
                // spNumClick reads these two properties back from the clicked button to learn
                // which start field to fill and with which number.
                cell->setProperty("entry", entry);
                cell->setProperty("cell", number);
                cell->setText(QString::number(number));
                cell->setMinimumSize(entry == 3 ? QSize(48, 40) : QSize(36, 18));
                cell->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
                connect(cell, &QToolButton::clicked, this, &PrintSetupDialog::spNumClick);
                cells->addWidget(cell, row, col);
            }
        }
        v->addLayout(cells, 1);
        auto *startRow = new QHBoxLayout;
        startRow->addWidget(new QLabel(QStringLiteral("시작 위치"), box));
        QLineEdit *start = new QLineEdit(box);
        start->setObjectName(QStringLiteral("edStart%1").arg(entry));
        // Two characters hold every cell number, the highest being 27.
        start->setMaxLength(2);
        start->setMaximumWidth(50);
        start->setAlignment(Qt::AlignRight);
        // Digits only: a start position is a cell number.
        start->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,2}")), start));
        m_entry[entry].start = start;
        startRow->addWidget(start);
        startRow->addStretch();
        v->addLayout(startRow);
        layout->addWidget(box);
    }
    // editingFinished fires on Return or on losing the focus, and each start field is then clamped
    // to its own sheet.
    connect(m_entry[1].start, &QLineEdit::editingFinished, this, &PrintSetupDialog::edStart1Exit);
    connect(m_entry[2].start, &QLineEdit::editingFinished, this, &PrintSetupDialog::edStart2Exit);
    connect(m_entry[3].start, &QLineEdit::editingFinished, this, &PrintSetupDialog::edStart3Exit);
    return page;
}

QWidget *PrintSetupDialog::buildOtherTab()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsOther"));
    auto *group = new QGroupBox(QStringLiteral("이름 및 우편번호 위치"), page);
    auto *g = new QVBoxLayout(group);
    // The group makes the five radios exclusive and gives each its index as id, read back with
    // checkedId.
    m_positions = new QButtonGroup(this);
    for (int i = 0; i < 5; ++i) {
        auto *radio = new QRadioButton(QString::fromUtf8(kPositionCaptions[i]), group);
        radio->setObjectName(QLatin1String(kPositionButtons[i]));
        m_positions->addButton(radio, i);
        g->addWidget(radio);
    }
    auto *honorific = new QHBoxLayout;
    honorific->addWidget(new QLabel(QStringLiteral("업체명 뒤 호칭"), group));
    m_edJonching_office = new QLineEdit(group);
    m_edJonching_office->setObjectName(QStringLiteral("edJonching_office"));
    m_edJonching_office->setMaxLength(4);
    m_edJonching_office->setMaximumWidth(80);
    honorific->addWidget(m_edJonching_office);
    honorific->addStretch();
    g->addLayout(honorific);

    m_cbNamespace = new QCheckBox(QStringLiteral("이름의 성과 이름을 띄워서 출력합니다. (예: 홍 길동)"), page);
    m_cbNamespace->setObjectName(QStringLiteral("cbNamespace"));
    m_cbNo_officeinfo = new QCheckBox(QStringLiteral("업체정보는 출력에서 제외합니다."), page);
    m_cbNo_officeinfo->setObjectName(QStringLiteral("cbNo_officeinfo"));

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(group);
    layout->addWidget(m_cbNamespace);
    layout->addWidget(m_cbNo_officeinfo);
    layout->addStretch();
    return page;
}

void PrintSetupDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show the program asks for reloads the settings; a spontaneous show from the window
    // system, such as restoring the window, keeps what the user has typed.
    if (!event->spontaneous())
        formShow();
}

bool PrintSetupDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Only line edits that installed this filter, the margin, height and gap fields, are handled;
    // every other event goes on to QDialog.
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit *>(watched)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            // Returning true consumes the key, so the field never sees it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void PrintSetupDialog::formShow()
{
    // Starts from a fresh PrintSetup, so nothing from an earlier show or from the default button
    // carries into this load.
    m_setup = PrintSetup();
    load_print_setup(m_setup, PrintSetupSection::Normal);
    showPrintSetup();
}

void PrintSetupDialog::showPrintSetup()
{
    // Entries 0 to 3 are shown, and each control is written only when this entry's tab created it.
    for (int n = 0; n < 4; ++n) {
        const PrintModeSetup &e = m_setup.entries[n];
        EntryControls &c = m_entry[n];
        c.top->setText(number_text(e.pg_top));
        c.left->setText(number_text(e.pg_left));
        c.right->setText(number_text(e.pg_right));
        c.bottom->setText(number_text(e.pg_bottom));
        c.font->setCurrentText(e.lab_font_name);
        if (c.height)
            c.height->setText(number_text(e.lab_height));
        if (c.space)
            c.space->setText(number_text(e.lab_space));
        if (c.border)
            c.border->setChecked(e.lab_box);
        if (c.bold)
            c.bold->setChecked(e.font_bold);
        if (c.sizeAddr) {
            c.sizeAddr->setValue(e.font_size_addr);
            c.sizeOffice->setValue(e.font_size_office);
            c.sizeBranch->setValue(e.font_size_branch);
            c.sizeDuty->setValue(e.font_size_duty);
            c.sizeName->setValue(e.font_size_name);
        }
        if (c.start)
            c.start->setText(QString::number(e.skip_labels));
    }
    const PrintModeSetup &e0 = m_setup.entries[0];
    m_edPrnbottom->setText(e0.prn_bottom_txt);
    // Positions 0 to 3 select their own radio; any other stored value selects radio 4, e.g. 7 and
    // -1 both check the last button.
    const int position = e0.zipcode_position >= 0 && e0.zipcode_position <= 3 ? e0.zipcode_position : 4;
    m_positions->button(position)->setChecked(true);
    m_edJonching_office->setText(e0.jonching_office);
    m_cbNamespace->setChecked(e0.name_space);
    m_cbNo_officeinfo->setChecked(e0.no_officeinfo);
}

void PrintSetupDialog::readControls()
{
    using settings_io::fit;
    // Only fields that have a control are overwritten, so m_setup must still hold the loaded
    // values: fields no tab shows are saved as they were read.
    for (int n = 0; n < 4; ++n) {
        PrintModeSetup &e = m_setup.entries[n];
        const EntryControls &c = m_entry[n];
        e.pg_top = read_number(c.top);
        e.pg_left = read_number(c.left);
        e.pg_right = read_number(c.right);
        e.pg_bottom = read_number(c.bottom);
        e.lab_font_name = fit(c.font->currentText(), 30);
        if (c.height)
            e.lab_height = read_number(c.height);
        if (c.space)
            e.lab_space = read_number(c.space);
        if (c.border)
            e.lab_box = c.border->isChecked();
        if (c.bold)
            e.font_bold = c.bold->isChecked();
        if (c.sizeAddr) {
            e.font_size_addr = c.sizeAddr->value();
            e.font_size_office = c.sizeOffice->value();
            e.font_size_branch = c.sizeBranch->value();
            e.font_size_duty = c.sizeDuty->value();
            e.font_size_name = c.sizeName->value();
        }
        if (c.start)
            e.skip_labels = leading_number(c.start->text());
    }
    PrintModeSetup &e0 = m_setup.entries[0];
    e0.prn_bottom_txt = fit(m_edPrnbottom->text(), 102);
    const int checked = m_positions->checkedId();
    // With no radio checked, checkedId gives -1, which is stored as 4 like radio 4 itself.
    e0.zipcode_position = checked >= 0 && checked <= 3 ? checked : 4;
    e0.jonching_office = fit(m_edJonching_office->text(), 20);
    e0.name_space = m_cbNamespace->isChecked();
    e0.no_officeinfo = m_cbNo_officeinfo->isChecked();
}

void PrintSetupDialog::sbDefault0Click()
{
    m_setup = PrintSetup();
    // Defaults only reach the controls; nothing is written until Save, which stores them in the
    // Normal section.
    load_print_setup(m_setup, PrintSetupSection::Default);
    showPrintSetup();
}

void PrintSetupDialog::bcmdSaveClick()
{
    // A start field still being typed in is clamped as leaving it would.
    for (int n = 1; n <= 3; ++n)
        clampStart(n);
    // Reads after the clamps so skip_labels takes the clamped start values.
    readControls();
    QString error;
    if (!save_print_setup(m_setup, PrintSetupSection::Normal, &error)) {
        show_message(this, QStringLiteral("프린트 환경을 저장하지 못했습니다.\n%1").arg(error), QStringLiteral("확인"),
                     QMessageBox::Ok, QMessageBox::Warning);
        // On failure the dialog stays open with the edits intact, so the user can try again or
        // close.
        return;
    }
    accept();
}

void PrintSetupDialog::bcmdCloseClick()
{
    reject();
}

void PrintSetupDialog::clampStart(int entry)
{
    QLineEdit *field = m_entry[entry].start;
    const int cells = sheetCells(entry);
    // Empty or 0 becomes 1 and anything above the sheet's count becomes that count: on entry 3's
    // 8-cell sheet, "12" becomes "8".
    int value = leading_number(field->text());
    if (value <= 0)
        value = 1;
    else if (value > cells)
        value = cells;
    const QString text = QString::number(value);
    // Writing only on a change avoids moving the cursor and emitting textChanged when the text
    // already matches.
    if (field->text() != text)
        field->setText(text);
}

void PrintSetupDialog::edStart1Exit()
{
    clampStart(1);
}

void PrintSetupDialog::edStart2Exit()
{
    clampStart(2);
}

void PrintSetupDialog::edStart3Exit()
{
    clampStart(3);
}

void PrintSetupDialog::spNumClick()
{
    QObject *cell = sender();
    if (!cell)
        return;
    const int entry = cell->property("entry").toInt();
    if (entry >= 1 && entry <= 3)
        m_entry[entry].start->setText(QString::number(cell->property("cell").toInt()));
}

void open_print_setup(QWidget *owner)
{
    PrintSetupDialog dialog(owner);
    // The exec result is not used; saving happens inside the dialog before it accepts.
    dialog.exec();
}

} // namespace quorvic
