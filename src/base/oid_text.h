#pragma once

#include <QDateTime>
#include <QString>


namespace quorvic {

// The key of every new row (column OID): the time "yymmdd:hhnnss", a colon
// and a six-digit number, 20 characters in all. Each window that creates rows
// keeps its own OidText.
//
// Two workstations adding a row in the same second would make the same key
// when both counters started at 0, and one insert would be lost; so a counter
// starts at a random number, and an insert that hits a duplicate key tries
// again with the next number (insert_with_new_oid, data/oid_insert.h).
class OidText
{
public:
    static constexpr int Modulus = 1000000;

    OidText();                       // counter at a random value below 1,000,000
    explicit OidText(int start);     // counter at start (modulo 1,000,000)

    // Moves the counter on by one (modulo 1,000,000) and returns the key made
    // from Clock::now() and the new counter value.
    QString next();

    int counter() const { return m_counter; }
    void setCounter(int value);

    // "yymmdd:hhnnss:NNNNNN" for the moment and number (number modulo 1,000,000).
    static QString make(const QDateTime &when, int number);

private:
    int m_counter = 0;
};

} // namespace quorvic
