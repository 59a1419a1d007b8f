// PromptState: the caller-kept state of a text field or search box (prompt.hpp, toolbar.hpp).
#pragma once

#include <string>

#include "client/ui/core/focus.hpp"

namespace kestrel::ui {

struct PromptState {
  std::u32string Text;
  // Whether the field owns the keyboard focus. The field keeps it in line with the frame's
  // focus as it is built; setting it (or clearing it) moves the focus there (or lets go).
  bool Focused = false;
  FieldMark Mark{};  // the field's own record for the focus; nothing to set
};

}  // namespace kestrel::ui
