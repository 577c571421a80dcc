#pragma once

class QCoreApplication;

namespace quorvic {

// Installs Qt's own Korean texts (the standard buttons, the print, file and
// colour dialogs, the editors' context menus) on the application, whatever
// the desktop's locale: every other text of the program is Korean, and an
// English "Cancel" beside it only confuses. The catalogues come from Qt's
// translations folder; false (and a warning) when none could be loaded.
bool install_qt_korean_translations(QCoreApplication *app);

} // namespace quorvic
