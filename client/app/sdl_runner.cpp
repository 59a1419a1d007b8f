// The SDL2 runner: a window, a fixed-rate update, and a CPU screen image presented on the
// window surface.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string_view>

#include "client/app/internal.hpp"
#include "client/app/sdl_keys.hpp"
#include "client/app/sdl_present.hpp"

namespace kestrel::app {

namespace {

// At most this many ticks run back to back after a stall; the rest of the lost time is dropped
// so that a slow frame cannot make the next one slower still.
constexpr int kMaxCatchUpTicks = 5;
// Ticks of still input and an unchanged picture before a loop with IdleRestMs rests longer.
constexpr int kTicksBeforeRest = 30;

// Wake's news and the long rest it ends. news: Wake was called since the last tick began.
// restingLong: the loop is in (or about to enter) a long rest, which Wake ends with an event
// when the loop waits for events, or through the condition when it sleeps.
std::atomic<bool> news{false};
std::atomic<bool> restingLong{false};
std::mutex restMu;
std::condition_variable restCv;
std::atomic<Uint32> wakeEvent{0};  // registered once; 0 before

// rest waits for an event (when the driver can wait for one), handling the one that arrives:
// until the next tick is due (ms), or up to long_ms when that is set and no news came since
// the tick, in which case Wake also ends it.
template <typename Handle>
void rest(int ms, int long_ms, bool can_wait, Handle handle) {
  bool long_rest = false;
  if (long_ms > ms) {
    restingLong.store(true);
    long_rest = !news.load();
    if (long_rest) {
      ms = long_ms;
    } else {
      restingLong.store(false);
    }
  }
  SDL_Event e;
  if (can_wait) {
    if (SDL_WaitEventTimeout(&e, ms)) handle(e);
  } else if (long_rest) {
    std::unique_lock lock(restMu);
    restCv.wait_for(lock, std::chrono::milliseconds(ms), [] { return news.load(); });
  } else {
    SDL_Delay(static_cast<Uint32>(ms));
  }
  restingLong.store(false);
}

int ButtonIndex(uint8_t sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_MIDDLE:
      return 1;
    case SDL_BUTTON_RIGHT:
      return 2;
    case SDL_BUTTON_X1:
      return 3;
    case SDL_BUTTON_X2:
      return 4;
    default:
      return -1;
  }
}

struct EventResult {
  bool closed = false;
  bool redraw = false;
  bool resized = false;
};

void HandleEvent(const SDL_Event& e, InputTracker& input, EventResult& out) {
  switch (e.type) {
    case SDL_QUIT:
      out.closed = true;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) out.closed = true;
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) input.ReleaseAll();
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
          e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        out.redraw = true;
      }
      if (e.window.event == SDL_WINDOWEVENT_RESIZED) out.resized = true;
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (e.key.repeat) break;  // hold counts come from ticks, not from the OS's repeat
      auto k = KeyForScancode(e.key.keysym.scancode);
      if (!k) break;
      if (e.type == SDL_KEYDOWN) {
        input.KeyDown(*k);
      } else {
        input.KeyUp(*k);
      }
      break;
    }
    case SDL_TEXTINPUT:
      input.Text(e.text.text);
      break;
    case SDL_MOUSEMOTION:
      input.Pointer(e.motion.x, e.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      input.Pointer(e.button.x, e.button.y);
      if (e.type == SDL_MOUSEBUTTONDOWN) {
        input.ButtonDown(ButtonIndex(e.button.button));
      } else {
        input.ButtonUp(ButtonIndex(e.button.button));
      }
      break;
    case SDL_MOUSEWHEEL: {
#if SDL_VERSION_ATLEAST(2, 0, 18)
      double dy = e.wheel.preciseY;
#else
      double dy = e.wheel.y;
#endif
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dy = -dy;
      input.Wheel(dy);
      break;
    }
    default:
      break;
  }
}

// Video subsystem and window, released in order on every way out of the loop.
struct Session {
  bool video = false;
  SDL_Window* window = nullptr;
  ~Session() {
    if (window) {
      SDL_StopTextInput();
      SDL_DestroyWindow(window);
    }
    if (video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
  }
};

bool CanWaitForEvents() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return false;
  std::string_view d(driver);
  return d != "dummy" && d != "offscreen" && d != "evdev";
}

// openingSize: the window's size at its opening scale, for windows that ask for one.
void openingSize(const RunOptions& opts, int* w, int* h) {
  *w = opts.Width;
  *h = opts.Height;
  SDL_Rect usable;
  if (!opts.InitialScale || SDL_GetDisplayUsableBounds(0, &usable) != 0) return;
  const int scale = std::max(1, opts.InitialScale(usable.w, usable.h));
  *w = opts.Width * scale;
  *h = opts.Height * scale;
}

// snapToSteps brings a window resized by the user to the nearest whole multiple of its size.
void snapToSteps(SDL_Window* window, const RunOptions& opts) {
  int w = 0, h = 0, sw = 0, sh = 0;
  SDL_GetWindowSize(window, &w, &h);
  StepSize(w, h, opts.Width, opts.Height, &sw, &sh);
  if (sw != w || sh != h) SDL_SetWindowSize(window, sw, sh);
}

int Scaled(int v, int to, int from) {
  return from > 0 ? static_cast<int>(static_cast<int64_t>(v) * to / from) : v;
}

}  // namespace

void Wake() {
  news.store(true);
  if (!restingLong.exchange(false)) return;
  {
    // Taken so that the notice cannot fall between the rest's look at news and its wait.
    std::lock_guard lock(restMu);
  }
  restCv.notify_all();
  if (const Uint32 type = wakeEvent.load(); type != 0) {
    SDL_Event e{};
    e.type = type;
    SDL_PushEvent(&e);
  }
}

Error RunGame(Game& game, const RunOptions& opts) {
  if (opts.Width <= 0 || opts.Height <= 0) {
    return Errorf("app: window size %dx%d is not positive", opts.Width, opts.Height);
  }
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  Session session;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return SdlError("init video");
  session.video = true;
  int openW = 0, openH = 0;
  openingSize(opts, &openW, &openH);
  const Uint32 flags = SDL_WINDOW_SHOWN | (opts.ResizeInSteps ? SDL_WINDOW_RESIZABLE : 0);
  session.window = SDL_CreateWindow(opts.Title.c_str(), SDL_WINDOWPOS_CENTERED,
                                    SDL_WINDOWPOS_CENTERED, openW, openH, flags);
  if (!session.window) return SdlError("create window");
  if (opts.ResizeInSteps) SDL_SetWindowMinimumSize(session.window, opts.Width, opts.Height);
  SDL_StartTextInput();

  const double tick_len = static_cast<double>(SDL_GetPerformanceFrequency()) /
                          (opts.TicksPerSecond > 0 ? opts.TicksPerSecond : 60);
  // Drivers without a real event wait (dummy, offscreen) would make SDL poll every
  // millisecond while waiting; with those the loop simply sleeps until the next tick.
  const bool can_wait = CanWaitForEvents();
  if (wakeEvent == 0) {
    const Uint32 registered = SDL_RegisterEvents(1);
    if (registered != static_cast<Uint32>(-1)) wakeEvent = registered;
  }
  int stillTicks = 0;  // ticks in a row with still input and an unchanged picture
  uint64_t last = SDL_GetPerformanceCounter();
  double owed = tick_len;  // the first tick runs at once
  InputTracker input;
  gfx::Image screen;
  EventResult events;
  bool drawn = false;  // a picture has been presented
  int pointer_x = -1, pointer_y = -1;
  while (true) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e, input, events);
    if (events.closed) return Error();
    if (events.resized && opts.ResizeInSteps) snapToSteps(session.window, opts);
    events.resized = false;

    uint64_t now = SDL_GetPerformanceCounter();
    owed = std::min(owed + static_cast<double>(now - last), kMaxCatchUpTicks * tick_len);
    last = now;
    int ran = 0;
    bool unchanged = true;  // every tick run now had still input and made the same picture
    int ww = 0, wh = 0, sw = 0, sh = 0;
    for (; owed >= tick_len; owed -= tick_len, ++ran) {
      SDL_GetWindowSize(session.window, &ww, &wh);
      game.Layout(ww, wh, &sw, &sh);
      Devices d = input.Next();
      const bool still = d.Still() && d.PointerX == pointer_x && d.PointerY == pointer_y;
      pointer_x = d.PointerX;
      pointer_y = d.PointerY;
      d.OutsideW = ww;
      d.OutsideH = wh;
      // The pointer in screen pixels: the same as the window's unless the screen is scaled.
      d.PointerX = Scaled(d.PointerX, sw, ww);
      d.PointerY = Scaled(d.PointerY, sh, wh);
      SetCurrent(d);
      news.store(false);  // what tasks reported so far, this Update sees
      if (Error err = game.Update()) return err;
      const bool same = still && game.Unchanged();
      unchanged = unchanged && same;
      stillTicks = same ? stillTicks + 1 : 0;
    }

    // Nothing to show: no tick ran, or the ticks that ran left the picture as it is on the
    // screen. Rest until the next tick is due, waking early for an event.
    const bool idle = ran == 0 || (drawn && unchanged);
    if (idle && !events.redraw) {
      // Rounded up: waking before the tick is due would only mean sleeping again.
      int ms = static_cast<int>(
          std::ceil((tick_len - owed) * 1000 / static_cast<double>(SDL_GetPerformanceFrequency())));
      ms = std::max(ms, 1);
      const bool longRest = opts.IdleRestMs > ms && stillTicks >= kTicksBeforeRest;
      rest(ms, longRest ? opts.IdleRestMs : 0, can_wait,
           [&](const SDL_Event& got) { HandleEvent(got, input, events); });
      if (longRest) {
        // Ticks resume on the beat from now, not with the ones the rest skipped.
        last = SDL_GetPerformanceCounter();
        owed = tick_len;
      }
      continue;
    }
    events.redraw = false;
    SDL_GetWindowSize(session.window, &ww, &wh);
    game.Layout(ww, wh, &sw, &sh);
    if (sw <= 0 || sh <= 0) continue;
    if (screen.Width() != sw || screen.Height() != sh) {
      auto made = gfx::Image::New(sw, sh);
      if (!made) return made.error();
      screen = *made;
    }
    if (!game.FillsScreen()) screen.Clear();
    game.Draw(screen);
    if (Error err = Present(session.window, screen)) return err;
    drawn = true;
  }
}

}  // namespace kestrel::app
