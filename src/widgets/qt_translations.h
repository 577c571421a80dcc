#pragma once

class QCoreApplication;

namespace quorvic {

// Called before the application object is made: Qt takes the locale it
// calls the system's (Qt's file dialog writes its dates in it) from the
// environment then. The environment says Korean while the application
// object is made and is put back as the desktop set it by
// install_qt_korean_translations, so programs started later inherit the
// desktop's.
void prepare_korean_locale();

// Makes the program Korean whatever the desktop's locale: the default
// locale (numbers, dates, the browser view's page language), and Qt's own
// Korean texts (the standard buttons, the print, file and colour dialogs,
// the editors' context menus) on the application: every other text of the
// program is Korean, and an English "Cancel" beside it only confuses. The
// catalogues come from Qt's translations folder; false (and a warning) when
// none could be loaded.
bool install_qt_korean_translations(QCoreApplication *app);

} // namespace quorvic
