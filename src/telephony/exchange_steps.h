#pragma once

#include <QString>

namespace quorvic {

class ExchangeLink;
class MainWindow;

// The IP exchange link of the main window (device kind 16), made on first
// use as a child of the window's telephony part and wired to it: the state
// line, the incoming and outgoing call handling, the call log, the recording
// requests, the central server's state, the traffic log check box cbFsave of
// the debug area and the debug file.
ExchangeLink &exchange_link(MainWindow &window);
ExchangeLink *find_exchange_link(MainWindow &window);

// The connect step of device kind 16 and the dial window's Originate route.
void register_exchange_link_steps();

} // namespace quorvic
