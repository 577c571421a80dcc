#pragma once

#include "messaging/messaging_settings.h"

#include <QObject>

namespace quorvic {

class DataModule;

// The messaging settings the whole session shares: loaded at the main
// window's first showing, read and written by the composer; the settings
// dialog and the automatic sender work on copies. One lives as a child of the
// data module.
class MessagingState : public QObject
{
    Q_OBJECT
public:
    explicit MessagingState(QObject *parent = nullptr);

    MessagingSettings settings;
};

// The data module's messaging settings, made (with their defaults) on first use.
MessagingSettings &messaging_settings(DataModule &dm);

// The data module's messaging settings; a window without a data module
// (never in the program) works on one record of the process.
MessagingSettings &session_messaging_settings();

// Adds messaging's steps to the main window: the messaging settings, prices
// and last automatic result read into the data module at the first showing,
// after the browser links and before the telephony settings; the notice of
// a failed automatic message (step 15) when the stored result is negative.
void register_messaging_steps();

} // namespace quorvic
