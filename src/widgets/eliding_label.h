#pragma once

#include <QLabel>

namespace quorvic {

// A one-line label that never asks for more width than it is given: text
// longer than the label is cut with "…" where it is painted, and shown whole
// in its tip. text() stays the whole text.
class ElidingLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidingLabel(QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    // Whether the text is cut where it shows now.
    bool isElided() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
};

} // namespace quorvic
