#pragma once

#include "support/private_server.h"
#include "support/temp_program_folder.h"

#include "data/data_module.h"
#include "data/db_link.h"

#include <memory>

namespace qtest {

// Starts `server` with database `name` and its account `name`/`password`,
// points the connection file of `home` at it and connects a data module to
// it as the program does at start, its reads bounded by `readTimeout`
// seconds and the link monitor looking every 200 ms. Null, with the reason
// in *error, when any step fails.
inline std::unique_ptr<quorvic::DataModule> open_private_data_module(PrivateServer &server,
                                                                     const TempProgramFolder &home,
                                                                     const QString &name, const QString &password,
                                                                     QString *error,
                                                                     int readTimeout = quorvic::kDefaultQueryTimeout)
{
    const auto failed = [error](const QString &why) {
        if (error)
            *error = why;
        return std::unique_ptr<quorvic::DataModule>();
    };
    if (!home.isValid())
        return failed(QStringLiteral("no program folder"));
    if (!server.create(name, name, password))
        return failed(server.error());
    if (!server.pointAt(home))
        return failed(QStringLiteral("the connection file was not written"));
    quorvic::LinkMonitor::setCheckInterval(200);
    auto dm = std::make_unique<quorvic::DataModule>();
    dm->setQueryTimeout(readTimeout);
    if (!dm->connectDatabase(false))
        return failed(dm->lastConnectError());
    return dm;
}

} // namespace qtest
