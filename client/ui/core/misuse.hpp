// Misuse of the toolkit that would otherwise go unseen: a window begun and never ended, a frame
// with an arrangement or a drag whose Begin or Finish was not called, a window id used twice in
// one tick. The frame checks at the end of each tick (when the canvas presents it) and hands
// each fault, as a sentence naming the missing call, to the misuse handler. Debug builds stop
// the program by default (StopOnMisuse); release builds check only when a handler is set.
#pragma once

#include <functional>
#include <string_view>

namespace kestrel::ui {

class Frame;

using MisuseHandler = std::function<void(std::string_view message)>;

// SetMisuseHandler installs the handler (tests collect the messages); an empty one restores the
// build's default.
void SetMisuseHandler(MisuseHandler handler);
// StopOnMisuse writes the message to standard error and aborts: the debug builds' default.
[[noreturn]] void StopOnMisuse(std::string_view message);

// CheckTick reports what the frame's tick left undone; the canvas runs it when presenting.
void CheckTick(const Frame& f);

namespace detail {
// Reports one fault to the handler, if any.
void misuse(std::string_view message);
bool checkingMisuse();
}  // namespace detail

}  // namespace kestrel::ui
