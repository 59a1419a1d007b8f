// Popup: a small panel floating above every window, with an optional title and a list inside.
// The caller keeps it open by building it every tick and stops when it reports closed.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "client/ui/core/frame.hpp"
#include "client/ui/widgets/list.hpp"

namespace kestrel::ui {

// PopupState is kept by the caller while the popup is open.
struct PopupState {
  double X = 0, Y = 0;  // wanted top-left; replaced each tick by the one used
  ListState List;
};

// The open option popup of a list row part.
struct rowChoice {
  int row = 0;
  int part = 0;
  PopupState popup;
  bool keys = false;  // opened without a click: the row's next chooser opens after a choice
};

// Builds the popup for this tick: answers the activated row (or -1) and whether it closed.
std::pair<int, bool> Popup(Frame& f, PopupState& st, std::string_view title,
                           const std::vector<Row>& rows, const ListOpts& opts);
// (width, height) of a popup.
std::pair<double, double> PopupSize(const Theme& th, std::string_view title,
                                    const std::vector<Row>& rows, const ListOpts& opts);
// The line height + Gap for a non-empty title, else 0.
double popupTitleHeight(const Theme& th, std::string_view title);

}  // namespace kestrel::ui
