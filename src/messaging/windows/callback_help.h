#pragma once

#include <QString>

class QWidget;

namespace quorvic {

// The address of the page on the program maker's web host that explains
// how a callback number is registered.
QString callback_help_address();

// Starts the document viewer of the program folder with "url:<address>" as
// its one argument (an argument list, no shell), without waiting. When the
// viewer is not there the user is told and false returned.
bool open_callback_help(QWidget *parent);

} // namespace quorvic
