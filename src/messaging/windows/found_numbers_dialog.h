#pragma once

#include "messaging/recipient_items.h"

#include <QDialog>
#include <QList>

#include <functional>

class QCheckBox;

namespace quorvic {

// "문자발송 전화번호 등록": asked before the composer adds the numbers of
// every member its search found.
class FoundNumbersDialog : public QDialog
{
    Q_OBJECT
public:
    explicit FoundNumbersDialog(QWidget *parent = nullptr);

    // -1 once shown; 0 after "등록", -1 after "취소", the close box or Escape.
    int resultFlag() const { return m_result; }
    // cbAfter: only from the current row on.
    bool fromCurrentRow() const;
    // cbHome: also a home number that holds a mobile number.
    bool withHomeNumbers() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    int m_result = -1;
    QCheckBox *m_cbAfter = nullptr;
    QCheckBox *m_cbHome = nullptr;
};

// The numbers of the search for a window: taken from the rows of `records`
// (the window's set over the search) when it holds every row, and handed to
// `then` before this returns; else read (read_found_numbers) while a note
// over `owner` says that it reads and that Esc stops it, and handed to
// `then` once read. `then` gets the numbers from row `fromRow` of the search
// on (from the row of search.key when the search holds it, wherever it
// stands now); it is not called when the read was stopped, when it failed
// (the user is told, and nothing is added) or when `owner` went meanwhile.
void read_found_numbers_told(QWidget *owner, const FoundSearch &search, const RecordSet &records, int fromRow,
                             const std::function<void(const QList<FoundNumber> &numbers)> &then);

} // namespace quorvic
