#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace quorvic {

// The blocks of a number that a lookup narrows the members with (see table
// addr_phone_gram): for each of the four ways the number can lie against the
// four-character blocks of a stored value, the last block of the number that
// is whole in that position. Empty for a number shorter than 7 characters or
// one with a LIKE wildcard or escape character in it: those are matched
// against every member.
QStringList phone_blocks(const QString &number);

// A statement giving the IDs of the members that may hold the number in one
// of their telephone columns: for each of the four positions, the members
// having its last whole block there, and also the one before it when the
// number is long enough to hold two (a member must have both). A superset:
// the caller still matches the columns themselves. Each block comes as
// value(block). Only for a number with blocks.
QString phone_block_members(const QString &number, const std::function<QString(const QString &)> &value);

} // namespace quorvic
