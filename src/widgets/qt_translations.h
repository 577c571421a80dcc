#pragma once

class QCoreApplication;

namespace quorvic {

// Called first of all, before the application object is made and before
// any thread starts: makes the locale Qt calls the system's (Qt's file
// dialog writes its dates in it) Korean, and leaves the environment and the
// C library's locale as the desktop set them, for the programs started
// later.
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
