#pragma once

#include "settings/print_setup.h"

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace quorvic {

// The sender-label dialog "보내는 사람의 우편 라벨 출력": the sender's name,
// address, organisation, honorific and postal code, the label size and the
// number of copies. It shows the stored label; "프린트" stores what it shows
// and closes with its OK flag set, "취소" (or Esc) closes and stores nothing.
// Typed texts are limited in bytes of the Korean code page.
class SenderLabelEditor : public QDialog
{
    Q_OBJECT
public:
    explicit SenderLabelEditor(QWidget *parent = nullptr);

    bool okFlag() const { return m_ok; }
    // The label as the controls hold it.
    SenderLabel label() const;

    // Byte limits of the edits.
    static constexpr int AddrBytes = 50;
    static constexpr int SosokBytes = 30;
    static constexpr int NameBytes = 20;
    static constexpr int JonchingBytes = 6;
    static constexpr int ZipcodeBytes = 7;

public slots:
    void formShow();
    void bcmdPrintClick();
    void bcmdCancelClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *edit(const char *name, int bytes);

    QLineEdit *m_edAddr1 = nullptr;
    QLineEdit *m_edAddr2 = nullptr;
    QLineEdit *m_edSosok = nullptr;
    QLineEdit *m_edName = nullptr;
    QLineEdit *m_edJonching = nullptr;
    QLineEdit *m_edZipcode = nullptr;
    QGroupBox *m_rgGubun = nullptr;
    QButtonGroup *m_sizes = nullptr;
    QSpinBox *m_seNum = nullptr;
    QPushButton *m_bcmdPrint = nullptr;
    QPushButton *m_bcmdCancel = nullptr;
    bool m_ok = false;
};

// Shows the dialog modally over `owner`; true when it closed by "프린트".
bool ask_sender_label(QWidget *owner);

} // namespace quorvic
