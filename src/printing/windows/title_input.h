#pragma once

#include <QString>

class QWidget;

namespace quorvic {

// Asks for the title of a printout in the one-line text input
// "내용을 입력해 주세요!" (help text "프린트 출력물의 제목을 입력해 주세요",
// at most 40 characters, starting with the current title). True, with the
// typed text in *title, when "확인" closed it; *title is untouched otherwise.
bool ask_print_title(QWidget *owner, QString *title);

} // namespace quorvic
