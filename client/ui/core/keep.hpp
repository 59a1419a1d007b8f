// Text fitted and wrapped into the frame's store, for drawing steps to show without a copy of
// their own: the views stay valid until the frame ends.
#pragma once

#include <string_view>

#include "client/ui/core/frame.hpp"
#include "client/ui/theme/text.hpp"

namespace kestrel::ui {

// keepFit is Fit into the frame's store.
std::string_view keepFit(Frame& f, std::string_view text, double width);
// keepWrap is Wrap into the frame's store: the lines are views kept until the frame ends.
Items<std::string_view> keepWrap(Frame& f, std::string_view text, double width);

}  // namespace kestrel::ui
