#pragma once

#include <QString>

namespace quorvic {

// Whether libcurl was loaded (it is tried once, at the first of its calls
// or of this one). Without it every transfer fails at once; *why then
// holds the program's sentence for it (the loader's reason is logged).
bool curl_library_loaded(QString *why = nullptr);

// The program's sentence for transfers that can't run without libcurl.
inline const QString kCurlLibraryMissing =
    QStringLiteral("파일 전송에 쓰는 libcurl 라이브러리를 불러오지 못했습니다. 프로그램 설치를 확인해 주세요.");

} // namespace quorvic
