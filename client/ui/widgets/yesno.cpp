#include "client/ui/widgets/yesno.hpp"

namespace kestrel::ui {

std::pair<bool, bool> YesNo(Window& w, ListState& st, const Row& yes, const Row& no) {
  detail::core(w.Frame()).asking = true;
  Input* in = w.Frame().In();
  const bool keyYes = in->TakeKey(Key::Y);
  const bool keyNo = in->TakeKey(Key::N) || in->TakeKey(Key::Escape);
  // The two rows are assigned over last tick's, so that their storage is reused.
  thread_local std::vector<Row> rows(2);
  rows[0] = yes;
  rows[1] = no;
  const int row = List(w, st, rows, ListOpts{});
  const bool y = row == 0 || keyYes;
  const bool n = !y && (row == 1 || keyNo);
  return {y, n};
}

}  // namespace kestrel::ui
