// Item slots, badges and steppers: three small framed widgets. A slot is a square frame with a
// full-size icon, a key label top-left and a quantity bottom-right; the grid, the paperdoll, the
// sockets and the dragged item all draw slots through drawSlot. A badge is a framed label with
// an optional icon. A stepper is a value between two arrow buttons and reports which was
// clicked; the caller changes its value.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "client/ui/core/frame.hpp"
#include "client/ui/theme/slotpicture.hpp"
#include "client/ui/theme/types.hpp"
#include "client/ui/widgets/itemresult.hpp"

namespace kestrel::ui {

class Window;

// One slot's content.
struct SlotSpec {
  std::string Icon{};     // none when empty
  int Qty = 0;            // shown when 1 or more
  std::string Key{};      // top-left label; none when empty
  bool Equipped = false;  // drawn with "slot_equipped" instead of "slot"
  bool Dim = false;       // the quantity in the disabled tone instead of text
};

inline void drawSlot(gfx::Image& dst, const Theme& th, const SlotSpec& s, double x, double y) {
  drawSlot(dst, th, s.Icon, s.Qty, s.Key, s.Equipped, s.Dim, x, y);
}

// A slot's content as a drawing step holds it: texts are views of what the frame keeps, so
// a slot drawn again with the same content compares equal.
struct SlotView {
  std::string_view Icon;
  int Qty = 0;
  std::string_view Key;
  bool Equipped = false;
  bool Dim = false;
  bool operator==(const SlotView&) const = default;
};
// keepSlot copies a slot's texts into the frame's store.
SlotView keepSlot(Frame& f, const SlotSpec& s);
// keepSlots keeps a row of slots in the frame's store.
Items<SlotView> keepSlots(Frame& f, const std::vector<SlotSpec>& specs);
inline void drawSlot(gfx::Image& dst, const Theme& th, const SlotView& s, double x, double y) {
  drawSlot(dst, th, s.Icon, s.Qty, s.Key, s.Equipped, s.Dim, x, y);
}

// A slot at a free place on the frame; it counts for OverUI and handles no input.
void Slot(Frame& f, double x, double y, const SlotSpec& spec);
// A row of slots at the window's content cursor; it does not wrap and handles no input.
void Slots(Window& w, const std::vector<SlotSpec>& specs);
// The same reporting the hovered slot into res; a click on a slot activates it (and is taken).
void Slots(Window& w, const std::vector<SlotSpec>& specs, ItemResult& res);

double BadgeWidth(const Theme& th, std::string_view icon, std::string_view text);
double BadgeHeight(const Theme& th);
// A badge at a free place on the frame; it counts for OverUI. Answers its rectangle.
Rect Badge(Frame& f, double x, double y, std::string_view icon, std::string_view text, Tone tone);

struct StepperDims {
  double W = 0, H = 0;
};
StepperDims StepperSize(const Theme& th, std::string_view value);
// The width kept for a stepper's value: at least as wide as "00".
double stepperValueWidth(const Theme& th, std::string_view value);
// One arrow button: the "keycap" picture with a small left- or right-pointing arrow, in the
// highlight colour when hovered.
void drawStepButton(gfx::Image& dst, const Theme& th, bool right, bool hover, Rect r);

struct StepperResult {
  Rect R;
  int Step = 0;  // -1 for the left button, +1 for the right one, 0 for no click
};
// A stepper at a free place on the frame; a click on a button is taken. It counts for OverUI.
StepperResult Stepper(Frame& f, double x, double y, std::string_view value);

}  // namespace kestrel::ui
