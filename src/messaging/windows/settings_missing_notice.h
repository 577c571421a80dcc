#pragma once

#include <QDialog>

namespace quorvic {

// "MMS 발송 정보": the Xroshot account is not set up yet.
class SettingsMissingNotice : public QDialog
{
    Q_OBJECT
public:
    explicit SettingsMissingNotice(QWidget *parent = nullptr);
};

} // namespace quorvic
