#pragma once

// What a user moving the mouse feels while the window works: a thread of its
// own moves the display's pointer over a widget every few milliseconds
// (XTest, on a display connection of its own, as a real mouse would), and
// the window's thread notes when each move reaches it. A move waits for the
// first move handled after it (moves that queue up behind a busy window are
// merged into the last one), so the worst wait is the longest the pointer
// went without an answer. Needs a display (Xvfb or a real one) with the XTest
// extension; libX11 and libXtst are loaded at run time, so that the benches
// build without their headers.

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QObject>
#include <QPoint>
#include <QWidget>
#include <QWindow>

#include <QList>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

#include <dlfcn.h>

namespace bench {

class HoverProbe : public QObject
{
public:
    // The pointer moves in a block of kCols x kRows pixels from the widget's
    // centre: each place names a move (modulo the block's size).
    static constexpr int kCols = 32;
    static constexpr int kRows = 16;
    static constexpr int kPlaces = kCols * kRows;

    HoverProbe() = default;
    HoverProbe(const HoverProbe &) = delete;
    HoverProbe &operator=(const HoverProbe &) = delete;
    ~HoverProbe() override { stop(); }

    // Whether XTest could be loaded and the display opened: without it the
    // probe measures nothing (an offscreen run).
    bool start(QWidget *over, int everyMs = 4)
    {
        stop();
        if (!load())
            return false;
        m_display = m_open(qgetenv("DISPLAY").constData());
        if (!m_display)
            return false;
        m_window = over->window()->windowHandle();
        if (!m_window)
            return false;
        m_window->installEventFilter(this);
        m_origin = over->mapToGlobal(over->rect().center() - QPoint(kCols / 2, kRows / 2));
        m_sent.store(0);
        m_handled = 0;
        m_worst = 0;
        m_running.store(true);
        m_thread = std::thread([this, everyMs] { run(everyMs); });
        return true;
    }

    void stop()
    {
        if (m_thread.joinable()) {
            m_running.store(false);
            m_thread.join();
        }
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = nullptr;
        if (m_display && m_close)
            m_close(m_display);
        m_display = nullptr;
    }

    // From now on: the worst wait counts afresh.
    void reset()
    {
        QCoreApplication::processEvents();
        m_worst = 0;
    }

    // The longest wait of a move since reset(), in ms; a move still waiting
    // now counts with its wait so far (after the window had a turn to take
    // the moves already delivered).
    qint64 worst()
    {
        QCoreApplication::processEvents();
        const quint64 sent = m_sent.load();
        if (sent > m_handled + 1) {
            // The moves of the last few ms may still be on their way: only
            // a move older than two periods counts as waiting.
            const qint64 waited = now_ms() - m_times[(m_handled + 1) % m_times.size()].load();
            if (waited > 10)
                m_worst = qMax(m_worst, waited);
        }
        return m_worst;
    }

    quint64 handled() const { return m_handled; }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::MouseMove) {
            const QPoint p = static_cast<QMouseEvent *>(e)->globalPosition().toPoint() - m_origin;
            if (p.x() >= 0 && p.x() < kCols && p.y() >= 0 && p.y() < kRows)
                take(quint64(p.y() * kCols + p.x()));
        }
        return QObject::eventFilter(o, e);
    }

private:
    using Display = void;
    using OpenFn = Display *(*)(const char *);
    using CloseFn = int (*)(Display *);
    using FlushFn = int (*)(Display *);
    using MotionFn = int (*)(Display *, int, int, int, unsigned long);

    static qint64 now_ms()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    bool load()
    {
        if (m_motion)
            return true;
        void *x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        void *xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!x11 || !xtst)
            return false;
        m_open = reinterpret_cast<OpenFn>(dlsym(x11, "XOpenDisplay"));
        m_close = reinterpret_cast<CloseFn>(dlsym(x11, "XCloseDisplay"));
        m_flush = reinterpret_cast<FlushFn>(dlsym(x11, "XFlush"));
        m_motion = reinterpret_cast<MotionFn>(dlsym(xtst, "XTestFakeMotionEvent"));
        return m_open && m_close && m_flush && m_motion;
    }

    void run(int everyMs)
    {
        while (m_running.load()) {
            const quint64 seq = m_sent.load() + 1;
            const int place = int(seq % kPlaces);
            m_times[seq % m_times.size()].store(now_ms());
            m_motion(m_display, -1, m_origin.x() + place % kCols, m_origin.y() + place / kCols, 0);
            m_flush(m_display);
            m_sent.store(seq);
            std::this_thread::sleep_for(std::chrono::milliseconds(everyMs));
        }
    }

    // A move reached the window: it answers every move sent before it.
    void take(quint64 place)
    {
        const quint64 sent = m_sent.load();
        // The latest move sent with this place.
        if (sent < place)
            return;
        quint64 seq = sent - (sent - place) % kPlaces;
        if (seq <= m_handled)
            return; // a move the window had already answered
        const qint64 at = now_ms();
        m_worst = qMax(m_worst, at - m_times[(m_handled + 1) % m_times.size()].load());
        m_handled = seq;
    }

    std::array<std::atomic<qint64>, 4096> m_times{};
    std::atomic<quint64> m_sent{0};
    std::atomic<bool> m_running{false};
    quint64 m_handled = 0;
    qint64 m_worst = 0;
    QPoint m_origin;
    QWindow *m_window = nullptr;
    Display *m_display = nullptr;
    std::thread m_thread;
    OpenFn m_open = nullptr;
    CloseFn m_close = nullptr;
    FlushFn m_flush = nullptr;
    MotionFn m_motion = nullptr;
};

// A hand on the mouse: moves, presses and lets go of the display's pointer
// at set times from a thread of its own (XTest), on time whatever the
// window's thread is doing, as a user's hand is. Times are milliseconds of
// the steady clock (now_ms()).
class PointerScript
{
public:
    enum class Act { Move, Press, Release };
    struct Step
    {
        qint64 at; // steady-clock ms
        QPoint global;
        Act act;
    };

    PointerScript() = default;
    PointerScript(const PointerScript &) = delete;
    PointerScript &operator=(const PointerScript &) = delete;
    ~PointerScript()
    {
        wait();
        if (m_display && m_close)
            m_close(m_display);
    }

    static qint64 now_ms()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    // Whether XTest could be loaded and the display opened.
    bool open()
    {
        if (m_display)
            return true;
        void *x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        void *xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!x11 || !xtst)
            return false;
        m_open = reinterpret_cast<OpenFn>(dlsym(x11, "XOpenDisplay"));
        m_close = reinterpret_cast<CloseFn>(dlsym(x11, "XCloseDisplay"));
        m_flush = reinterpret_cast<FlushFn>(dlsym(x11, "XFlush"));
        m_motion = reinterpret_cast<MotionFn>(dlsym(xtst, "XTestFakeMotionEvent"));
        m_button = reinterpret_cast<ButtonFn>(dlsym(xtst, "XTestFakeButtonEvent"));
        if (!m_open || !m_close || !m_flush || !m_motion || !m_button)
            return false;
        m_display = m_open(qgetenv("DISPLAY").constData());
        return m_display != nullptr;
    }

    // Plays the steps in their order, each at its time (at once when it is
    // past); returns at once.
    void play(const QList<Step> &steps)
    {
        wait();
        m_sent.clear();
        m_done.store(false);
        m_thread = std::thread([this, steps] {
            QList<qint64> sent;
            for (const Step &step : steps) {
                // Asleep until shortly before, then on the clock: a thread
                // woken on a busy machine may come late by more than that.
                const qint64 wait = step.at - 2 - now_ms();
                if (wait > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(wait));
                while (now_ms() < step.at) {
                }
                m_motion(m_display, -1, step.global.x(), step.global.y(), 0);
                if (step.act != Act::Move)
                    m_button(m_display, 1, step.act == Act::Press ? 1 : 0, 0);
                m_flush(m_display);
                sent << now_ms();
            }
            m_sent = sent;
            m_done.store(true);
        });
    }
    bool done() const { return m_done.load(); }
    void wait()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    // When each step was sent (steady-clock ms), once done.
    QList<qint64> sent() const { return m_sent; }

private:
    using Display = void;
    using OpenFn = Display *(*)(const char *);
    using CloseFn = int (*)(Display *);
    using FlushFn = int (*)(Display *);
    using MotionFn = int (*)(Display *, int, int, int, unsigned long);
    using ButtonFn = int (*)(Display *, unsigned int, int, unsigned long);

    Display *m_display = nullptr;
    OpenFn m_open = nullptr;
    CloseFn m_close = nullptr;
    FlushFn m_flush = nullptr;
    MotionFn m_motion = nullptr;
    ButtonFn m_button = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_done{true};
    QList<qint64> m_sent;
};

} // namespace bench
