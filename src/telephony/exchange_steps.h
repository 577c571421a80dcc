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

// Creates the empty request file "<prefix><time 30 s from now>__<name>" in
// Data_Voice/RecDownload under the program folder (the folder made when
// missing); the name is reduced to a safe file name. False when nothing could
// be created.
bool touch_recording_request(const QString &prefix, const QString &name);

} // namespace quorvic
