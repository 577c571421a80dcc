#include "messaging/client_library.h"

#include "platform/program_folder.h"

#include <QFileInfo>

#include <map>

namespace quorvic {

ClientLibrary &ClientLibrary::inProgramFolder(const QString &fileName)
{
    // Objects are made once per path and never freed: they stand for
    // libraries that are never unloaded.
    static std::mutex registryLock;
    static auto *registry = new std::map<QString, ClientLibrary *>;
    const QString path = program_path(fileName);
    const std::lock_guard<std::mutex> guard(registryLock);
    ClientLibrary *&entry = (*registry)[path];
    if (!entry)
        entry = new ClientLibrary(path);
    return *entry;
}

ClientLibrary::ClientLibrary(const QString &path) : m_path(path)
{
    // Every symbol is bound at load time, so a library with a missing
    // dependency fails to load instead of failing in the middle of a call.
    m_library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
}

QString ClientLibrary::fileName() const
{
    return QFileInfo(m_path).fileName();
}

bool ClientLibrary::loadLocked()
{
    if (m_library.isLoaded())
        return true;
    if (!QFileInfo(m_path).isFile()) {
        m_error = missing_library_text(fileName());
        return false;
    }
    // A full path is loaded as it stands, never searched for elsewhere.
    m_library.setFileName(m_path);
    if (!m_library.load()) {
        m_error = QStringLiteral("%1 을(를) 불러올 수 없습니다.\n%2").arg(m_path, m_library.errorString());
        return false;
    }
    return true;
}

bool ClientLibrary::usable()
{
    const std::lock_guard<std::mutex> guard(m_stateLock);
    return loadLocked();
}

QFunctionPointer ClientLibrary::resolve(const char *symbol)
{
    const std::lock_guard<std::mutex> guard(m_stateLock);
    if (!loadLocked())
        return nullptr;
    const QFunctionPointer function = m_library.resolve(symbol);
    if (!function)
        m_error = QStringLiteral("%1: %2 함수가 없습니다").arg(m_path, QString::fromLatin1(symbol));
    return function;
}

QString ClientLibrary::errorString() const
{
    const std::lock_guard<std::mutex> guard(m_stateLock);
    return m_error;
}

QString missing_library_text(const QString &fileName)
{
    return QStringLiteral("발송 모듈 파일 %1 이(가) 없습니다.\n"
                          "서비스 업체에서 받은 이 파일을 프로그램 폴더(%2)에 넣은 후 다시 해 주세요.")
        .arg(fileName, program_folder());
}

} // namespace quorvic
