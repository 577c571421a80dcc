#pragma once

class QWidget;

namespace quorvic {

// With QUORVIC_REPORT_SHOWN set in the environment, writes the line
// "quorvic: main window shown" to standard output when `window` paints for
// the first time, so that a program that started this one (the start-up
// benchmark, a test) sees the moment the user would. Without it, nothing.
void report_first_paint(QWidget *window);

// The line written, without its line end.
inline constexpr const char *kShownMarker = "quorvic: main window shown";

} // namespace quorvic
