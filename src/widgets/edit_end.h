#pragma once

#include <QString>

class QWidget;

namespace quorvic {

class RecordSet;

// Ends the edit of `records` as a window's cancel, close or new search ends
// it (what was not saved is dropped) and tells the user, in one box with
// `failure` when it is given (why a write of it just failed), what the end
// found of a save whose answer was lost:
// - it had not been stored (and now never will be): the edit ended;
// - it had been stored: the edit ended, and the row stays as it is stored;
// - it had been stored, and another workstation deleted it since: it left
//   the list;
// - whether it was stored can't be known now: the edit stays, given up (a
//   later move off the row settles it, never writes it).
// True when the edit ended (or there was none): the window goes on. False in
// the last case: the window keeps the edit, so it stays open, and a caller
// that handed it the set keeps the set.
bool end_edit(QWidget *parent, RecordSet *records, const QString &failure = {});

} // namespace quorvic
