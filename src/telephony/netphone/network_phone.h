#pragma once

#include <QColor>
#include <QString>

class QWidget;

namespace quorvic {

class PhoneLink;
class TelephonyState;

// The main window's state line: the title in labSubcmd, the text in labState,
// both in the colour, repainted at once. Nothing on any other window (a
// window of another kind has no state line, whatever its labels are named).
void show_state_line(QWidget &window, const QString &title, const QString &text, const QColor &colour);
// The state glyph: spState painted in the colour, the picture of the System
// folder on sbCticonfig; the main window's own, as for the state line.
void show_state_glyph(QWidget &window, const QString &pictureFile, const QColor &colour);

// The window's network-telephone link, made on first use as its child, with
// its state line shown on the window. On the main window it uses the
// window's phone-settings-changed flag.
PhoneLink &network_phone(QWidget &window, TelephonyState &state);
// The link when one was made, else null.
PhoneLink *find_network_phone(QWidget &window);

} // namespace quorvic
