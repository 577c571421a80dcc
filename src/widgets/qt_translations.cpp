#include "widgets/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <clocale>
#include <optional>

namespace quorvic {

namespace {

QTranslator *install(QCoreApplication *app, const QString &catalogue, const QString &folder)
{
    auto *translator = new QTranslator(app);
    if (translator->load(catalogue, folder) && QCoreApplication::installTranslator(translator))
        return translator;
    delete translator;
    return nullptr;
}

// Qt 6 asks the file dialog's kinds ("Folder", "Drive", ...) of a context
// that its Korean catalogue does not have yet; the same texts stand in the
// file dialog's own context, and are taken from there.
class FileKindTexts : public QTranslator
{
public:
    FileKindTexts(const QTranslator *catalogue, QObject *parent) : QTranslator(parent), m_catalogue(catalogue) {}

    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        for (const char *other : {"QFileDialog", "QFileSystemModel"}) {
            const QString text = m_catalogue->translate(other, sourceText, disambiguation, n);
            if (!text.isEmpty())
                return text;
        }
        return {};
    }
    bool isEmpty() const override { return false; }

private:
    const QTranslator *m_catalogue;
};

// LC_ALL as the desktop set it, while the program's locale is prepared.
std::optional<QByteArray> &desktop_lc_all()
{
    static std::optional<QByteArray> value;
    return value;
}
bool &locale_prepared()
{
    static bool prepared = false;
    return prepared;
}

} // namespace

void prepare_korean_locale()
{
    // Qt reads the locale it calls the system's (the file dialog's dates
    // are written in it) from the environment as the application object is
    // made; the environment is the desktop's again once it has.
    desktop_lc_all() = qEnvironmentVariableIsSet("LC_ALL") ? std::optional<QByteArray>(qgetenv("LC_ALL"))
                                                           : std::nullopt;
    qputenv("LC_ALL", "ko_KR.UTF-8");
    locale_prepared() = true;
}

bool install_qt_korean_translations(QCoreApplication *app)
{
    if (!app)
        return false;
    if (locale_prepared()) {
        locale_prepared() = false;
        (void)QLocale::system().name(); // read while the environment says Korean
        if (desktop_lc_all())
            qputenv("LC_ALL", *desktop_lc_all());
        else
            qunsetenv("LC_ALL");
        // The C library's locale as the desktop's environment has it (the
        // Korean one may not be installed), for this program and the ones
        // it starts.
        std::setlocale(LC_ALL, "");
    }
    // Numbers, dates and the page language of the browser view.
    QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea));

    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // qt_ko is the catalogue that pulls in the modules' own (qtbase_ko and
    // the others); where only the base module's is there, that one does.
    QTranslator *base = install(app, QStringLiteral("qt_ko"), folder);
    if (!base)
        base = install(app, QStringLiteral("qtbase_ko"), folder);
    // The browser view's menus; not needed for anything else.
    install(app, QStringLiteral("qtwebengine_ko"), folder);
    if (base)
        QCoreApplication::installTranslator(new FileKindTexts(base, app));
    else
        qWarning("Qt's Korean translations were not found in %s", qPrintable(folder));
    return base != nullptr;
}

} // namespace quorvic
