#pragma once

#include <QByteArray>

namespace quorvic {

// The hook states reported by a caller-ID box (the 18-character data of a
// 'U' or 'Z' event). Only kind, the four line states and any_off_hook are
// read by the program; the other values are kept as received.
struct LineStatus
{
    char kind = 0;          // data[0]; 'E' marks an extension line
    int value1 = 0;         // data[1] as a character code
    int value2 = 0;         // decimal value of data[2..3]
    int value3 = 0;         // decimal value of data[4..5]
    char any_off_hook = 0;  // '1' when one of the lines is off hook, else '0'
    char line[4] = {0, 0, 0, 0}; // data[10..13]: '1' off hook, other values on hook
    unsigned char value4 = 0; // decimal value of data[9]
    char value5 = 0;        // data[6]
    int value6 = 0;         // data[7] as a character code
    int value7 = 0;         // decimal value of data[8]
};

// What a new line status means for the call in progress.
enum class HookChange { None, Connected, Ended };

// The data module's line status: the current and the previous status and
// the remembered hook state that decides the transitions.
class LineMonitor
{
public:
    // Serial boxes: fill every field from the status data.
    void parseLineStatus(const QByteArray &data);
    // The USB box: a '-' in data[10..13] keeps that line's earlier state.
    void parseMulticidLineStatus(const QByteArray &data);
    // Compares the current any_off_hook with the remembered one: a line that
    // went on hook ends the call, one that went off hook connects it.
    HookChange hookTransition();

    const LineStatus &current() const { return m_current; }
    const LineStatus &previous() const { return m_previous; }
    char lastOffHook() const { return m_lastOffHook; }
    void reset() { *this = LineMonitor(); }

private:
    LineStatus m_current;
    LineStatus m_previous;
    char m_lastOffHook = 0;
};

// The caller panel's line icon for a status: an extension line ('E') gives 3
// off hook and 4 on hook, any other line 1 off hook and 2 on hook.
int line_icon_for(const LineStatus &status);

} // namespace quorvic
