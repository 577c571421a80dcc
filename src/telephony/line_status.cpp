/*
 * Decodes the fixed-position status data of a caller-ID box into a LineStatus and derives call
 * transitions from it. Both parse methods first copy the current status to the previous one:
 * parseLineStatus replaces every field, while parseMulticidLineStatus changes only the line states
 * not marked '-'. hookTransition compares the any_off_hook a parse just derived with the
 * remembered m_lastOffHook, so it gives a meaningful answer only after a parse.
 */
#include "telephony/line_status.h"

namespace quorvic {

namespace {

// An index past the end reads as a space, so short data never throws and decimal() stops at it.
char at(const QByteArray &data, int i)
{
    return i < data.size() ? data.at(i) : ' ';
}

// Leading decimal digits of a short field (0 when there are none).
int decimal(const QByteArray &data, int from, int width)
{
    int v = 0;
    for (int i = from; i < from + width; ++i) {
        const char c = at(data, i);
        if (c < '0' || c > '9')
            break;
        v = v * 10 + (c - '0');
    }
    return v;
}

char any_off(const LineStatus &s)
{
    for (char c : s.line)
        if (c == '1')
            return '1';
    return '0';
}

} // namespace

void LineMonitor::parseLineStatus(const QByteArray &data)
{
    m_previous = m_current;
    LineStatus s;
    s.kind = at(data, 0);
    s.value1 = static_cast<unsigned char>(at(data, 1));
    s.value2 = decimal(data, 2, 2);
    s.value3 = decimal(data, 4, 2);
    s.value5 = at(data, 6);
    s.value6 = static_cast<unsigned char>(at(data, 7));
    s.value7 = decimal(data, 8, 1);
    s.value4 = static_cast<unsigned char>(decimal(data, 9, 1));
    for (int i = 0; i < 4; ++i)
        s.line[i] = at(data, 10 + i);
    s.any_off_hook = any_off(s);
    m_current = s;
}

void LineMonitor::parseMulticidLineStatus(const QByteArray &data)
{
    m_previous = m_current;
    for (int i = 0; i < 4; ++i) {
        const char c = at(data, 10 + i);
        if (c != '-')
            m_current.line[i] = c;
    }
    m_current.any_off_hook = any_off(m_current);
}

HookChange LineMonitor::hookTransition()
{
    // The remembered state starts at 0, not '1', so the very first status with a line off hook
    // reports Connected.
    if (m_lastOffHook == '1' && m_current.any_off_hook != '1') {
        m_lastOffHook = m_current.any_off_hook;
        return HookChange::Ended;
    }
    if (m_lastOffHook != '1' && m_current.any_off_hook == '1') {
        m_lastOffHook = '1';
        return HookChange::Connected;
    }
    return HookChange::None;
}

int line_icon_for(const LineStatus &status)
{
    const bool off = status.any_off_hook == '1';
    // The icon depends only on kind and any_off_hook, so parseMulticidLineStatus, which keeps
    // kind, keeps the line type.
    if (status.kind == 'E')
        return off ? 3 : 4;
    return off ? 1 : 2;
}

} // namespace quorvic
