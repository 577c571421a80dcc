#pragma once

#include "printing/print_rows.h"
#include "settings/print_setup.h"

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QPushButton;
class QToolButton;

namespace quorvic {

// The print chooser "프린트": which printout (PrintMode) and which rows
// (PrintTarget). Shown modally by the member list's print command, which
// reads printMode() and printTarget() after it closed.
class PrintChooser : public QDialog
{
    Q_OBJECT
public:
    explicit PrintChooser(QWidget *parent = nullptr);

    int printMode() const { return m_mode; }
    PrintTarget printTarget() const { return m_target; }
    // The button of a mode (its title as caption); null for modes without one.
    QPushButton *modeButton(int mode) const;

public slots:
    void formShow();
    // A printout button: the mode is its tag.
    void sbPrnDetail_3Click();
    void bcmdCloseClick();
    void sbPrncfgClick();
    // A title button: edits the title whose index is its tag.
    void sbConfig1Click();
    void SpeedButton6Click();
    // Esc closes as "닫 기" does.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    QPushButton *addModeButton(int mode, const QString &name, const QString &caption);
    void editTitle(int index);
    void refreshCaptions();
    PrintTitles &titles();

    QGroupBox *m_rgPrnmode = nullptr;
    QButtonGroup *m_targets = nullptr;
    QHash<int, QPushButton *> m_modeButtons;
    QToolButton *m_sbConfig1 = nullptr;
    QToolButton *m_SpeedButton13 = nullptr;
    QPushButton *m_sbPrncfg = nullptr;
    QPushButton *m_bcmdClose = nullptr;

    int m_mode = 255;
    PrintTarget m_target = PrintTarget::All;
    PrintTitles m_ownTitles; // when no data module holds them
};

} // namespace quorvic
