#include "widgets/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace quorvic {

namespace {

bool install(QCoreApplication *app, const QString &catalogue, const QString &folder)
{
    auto *translator = new QTranslator(app);
    if (translator->load(catalogue, folder) && QCoreApplication::installTranslator(translator))
        return true;
    delete translator;
    return false;
}

} // namespace

bool install_qt_korean_translations(QCoreApplication *app)
{
    if (!app)
        return false;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // qt_ko is the catalogue that pulls in the modules' own (qtbase_ko and
    // the others); where only the base module's is there, that one does.
    const bool base = install(app, QStringLiteral("qt_ko"), folder)
                      || install(app, QStringLiteral("qtbase_ko"), folder);
    // The browser view's menus; not needed for anything else.
    install(app, QStringLiteral("qtwebengine_ko"), folder);
    if (!base)
        qWarning("Qt's Korean translations were not found in %s", qPrintable(folder));
    return base;
}

} // namespace quorvic
