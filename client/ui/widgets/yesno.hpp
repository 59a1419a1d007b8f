// Yes/no questions: a two-row list in a window that also answers to the Y, N and Escape keys.
#pragma once

#include <utility>

#include "client/ui/widgets/list.hpp"

namespace kestrel::ui {

// YesNo shows the rows yes and no and answers (yes chosen, no chosen); both false while
// undecided. The rows carry the digits 1 and 2 and answer Enter and clicks like any list; Y
// answers yes, N or Escape no, and yes wins when both come in one tick. Marks the frame as
// asking a question.
std::pair<bool, bool> YesNo(Window& w, ListState& st, const Row& yes, const Row& no);

}  // namespace kestrel::ui
