#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

namespace quorvic {

// "자료전송중 ...": the progress window of every send, shown without being
// modal at the bottom right corner of the screen's work area. The engines
// write what is sent (lab), to whom (labState), the current recipient
// (labSendname) and the gauge (pbIng).
class SendProgress : public QDialog
{
    Q_OBJECT
public:
    explicit SendProgress(QWidget *parent = nullptr);

    QLabel *lab() const { return m_lab; }
    QLabel *labState() const { return m_labState; }
    QLabel *labSendname() const { return m_labSendname; }
    QLabel *labCallback() const { return m_labCallback; }
    QProgressBar *pbIng() const { return m_pbIng; }

    // Its right and bottom edges on those of the work area.
    void placeAtBottomRight();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *m_lab = nullptr;
    QLabel *m_labState = nullptr;
    QLabel *m_labSendname = nullptr;
    QLabel *m_labCallback = nullptr;
    QProgressBar *m_pbIng = nullptr;
};

} // namespace quorvic
