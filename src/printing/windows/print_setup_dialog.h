#pragma once

#include "settings/print_setup.h"

#include <QDialog>
#include <QHash>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QToolButton;

namespace quorvic {

// The print setup "프린트 용지 여백설정": margins, fonts, label geometry,
// start positions and label options of the print setup entries 0 to 3,
// read from [PRINT_SETUP_NORMAL] of prnsetup.ini when it shows and written
// back there by "저장". Entry 4 and the fields a tab does not show are
// written back as they were read.
class PrintSetupDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PrintSetupDialog(QWidget *parent = nullptr);
    ~PrintSetupDialog() override;

    const PrintSetup &printSetup() const { return m_setup; }
    // Number of cells of the start sheet of entry 1, 2 or 3 (27, 16, 8).
    static int sheetCells(int entry);

public slots:
    void formShow();
    void showPrintSetup();
    void sbDefault0Click();
    void bcmdSaveClick();
    void bcmdCloseClick();
    void edStart1Exit();
    void edStart2Exit();
    void edStart3Exit();
    // A cell of a start sheet: its sheet's start field gets its number.
    void spNumClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct EntryControls
    {
        QLineEdit *top = nullptr;
        QLineEdit *left = nullptr;
        QLineEdit *right = nullptr;
        QLineEdit *bottom = nullptr;
        QLineEdit *height = nullptr;
        QLineEdit *space = nullptr;
        QCheckBox *border = nullptr;
        QComboBox *font = nullptr;
        QCheckBox *bold = nullptr;
        QSlider *sizeAddr = nullptr;
        QSlider *sizeOffice = nullptr;
        QSlider *sizeBranch = nullptr;
        QSlider *sizeDuty = nullptr;
        QSlider *sizeName = nullptr;
        QLineEdit *start = nullptr;
    };

    QWidget *buildBasicTab();
    QWidget *buildLabelTab(int entry);
    QWidget *buildSheetTab();
    QWidget *buildOtherTab();
    QLineEdit *numberField(const QString &name, int maxLength);
    QComboBox *fontList(const QString &name);
    QSlider *sizeBar(const QString &name, int min, int max);
    void clampStart(int entry);
    void readControls();

    PrintSetup m_setup;
    QTabWidget *m_tabs = nullptr;
    EntryControls m_entry[4];
    QLineEdit *m_edPrnbottom = nullptr;
    QButtonGroup *m_positions = nullptr;
    QLineEdit *m_edJonching_office = nullptr;
    QCheckBox *m_cbNamespace = nullptr;
    QCheckBox *m_cbNo_officeinfo = nullptr;
    QPushButton *m_sbDefault0 = nullptr;
    QPushButton *m_bcmdSave = nullptr;
    QPushButton *m_bcmdClose = nullptr;
};

// Shows the print setup modally over `owner` (the menu items and the print
// chooser open it this way).
void open_print_setup(QWidget *owner);

} // namespace quorvic
