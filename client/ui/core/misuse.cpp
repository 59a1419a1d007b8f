/*
 * Keeps one process-wide misuse handler and runs the end-of-tick checks that feed it: CheckTick
 * reads the frame's core state and, only while a handler is set, reports each undone obligation as
 * a separate message, so one tick can yield several.
 */
#include "client/ui/core/misuse.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "client/ui/core/frame.hpp"

namespace kestrel::ui {

namespace {

// A function-local static exists from its first use whatever the static initialisation order;
// release builds start it empty, which turns every check off.
MisuseHandler& handler() {
#ifdef NDEBUG
  static MisuseHandler h;
#else
  static MisuseHandler h = StopOnMisuse;
#endif
  return h;
}

}  // namespace

void SetMisuseHandler(MisuseHandler h) {
#ifdef NDEBUG
  handler() = std::move(h);
#else
  // In debug builds an empty handler puts StopOnMisuse back; in release builds it switches
  // checking off.
  handler() = h ? std::move(h) : MisuseHandler(StopOnMisuse);
#endif
}

void StopOnMisuse(std::string_view message) {
  // The precision bounds printing to the view's length, since a string_view need not end in a null
  // character.
  std::fprintf(stderr, "kestrel ui: %.*s\n", static_cast<int>(message.size()), message.data());
  std::abort();
}

namespace detail {

bool checkingMisuse() {
  return static_cast<bool>(handler());
}

void misuse(std::string_view message) {
  if (const MisuseHandler& h = handler()) h(message);
}

}  // namespace detail

void CheckTick(const Frame& f) {
  if (!detail::checkingMisuse()) return;
  if (!detail::core(f).open.empty()) {
    detail::misuse(
        "a window was begun and never ended this tick: call Window::End() once for every "
        "window from Frame::Window, before presenting");
  }
  if ((f.Layout() != nullptr || f.Drag() != nullptr) && !detail::core(f).begunTick) {
    detail::misuse(
        "Frame::Begin() was not called: a frame with a Layout or a Drag runs Begin() before its "
        "first window (or gets them from NewFrame, which runs it)");
  }
  if (detail::core(f).begunTick && !detail::core(f).finishedTick) {
    detail::misuse(
        "Frame::Finish() was not called: a frame that ran Begin() runs Finish() once before it "
        "is drawn (presenting through a Canvas runs it)");
  }
  if (!detail::core(f).twiceID.empty()) {
    std::string m = "window id \"";
    m.append(detail::core(f).twiceID);
    m += "\" was used by two windows in one tick: give every managed window its own WindowSpec::ID";
    detail::misuse(m);
  }
}

}  // namespace kestrel::ui
