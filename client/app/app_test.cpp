#include "client/app/app.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <thread>

#include "client/app/internal.hpp"
#include "client/app/sdl_keys.hpp"
#include "client/app/sdl_present.hpp"

namespace kestrel::app {
namespace {

int Hold(const Devices& d, Key k) {
  return d.HoldTicks[static_cast<int>(k)];
}

TEST(InputTrackerTest, HoldCountsAndPressOrder) {
  InputTracker in;
  in.KeyDown(Key::B);
  in.KeyDown(Key::A);
  in.KeyDown(Key::B);  // the OS repeating a held key is not a new press
  Devices t1 = in.Next();
  EXPECT_EQ(t1.KeysDown, (std::vector<Key>{Key::B, Key::A}));
  EXPECT_EQ(Hold(t1, Key::A), 1);
  EXPECT_EQ(Hold(t1, Key::B), 1);

  in.KeyUp(Key::B);
  Devices t2 = in.Next();
  EXPECT_TRUE(t2.KeysDown.empty());
  EXPECT_EQ(Hold(t2, Key::A), 2);
  EXPECT_EQ(Hold(t2, Key::B), 0);

  // Pressed and released between two ticks: down on the next tick, then up.
  in.KeyDown(Key::Enter);
  in.KeyUp(Key::Enter);
  Devices t3 = in.Next();
  EXPECT_EQ(t3.KeysDown, (std::vector<Key>{Key::Enter}));
  EXPECT_EQ(Hold(t3, Key::Enter), 1);
  EXPECT_EQ(Hold(t3, Key::A), 3);
  EXPECT_EQ(Hold(in.Next(), Key::Enter), 0);

  // Released and pressed again between ticks: a new press, counted from 1.
  in.KeyUp(Key::A);
  in.KeyDown(Key::A);
  Devices t5 = in.Next();
  EXPECT_EQ(t5.KeysDown, (std::vector<Key>{Key::A}));
  EXPECT_EQ(Hold(t5, Key::A), 1);
}

TEST(InputTrackerTest, PairKeysFollowEitherSide) {
  InputTracker in;
  in.KeyDown(Key::ShiftLeft);
  Devices t1 = in.Next();
  EXPECT_EQ(t1.KeysDown, (std::vector<Key>{Key::ShiftLeft, Key::Shift}));
  EXPECT_EQ(Hold(t1, Key::Shift), 1);

  in.KeyDown(Key::ShiftRight);  // Shift is already held: only the side goes down
  Devices t2 = in.Next();
  EXPECT_EQ(t2.KeysDown, (std::vector<Key>{Key::ShiftRight}));
  EXPECT_EQ(Hold(t2, Key::Shift), 2);

  in.KeyUp(Key::ShiftLeft);
  EXPECT_EQ(Hold(in.Next(), Key::Shift), 3);
  in.KeyUp(Key::ShiftRight);
  EXPECT_EQ(Hold(in.Next(), Key::Shift), 0);

  for (Key side : {Key::AltRight, Key::ControlLeft, Key::MetaRight}) {
    in.KeyDown(side);
    Devices d = in.Next();
    ASSERT_EQ(d.KeysDown.size(), 2u) << KeyName(side);
    EXPECT_EQ(d.KeysDown[1], *PairKey(side));
    in.KeyUp(side);
    EXPECT_EQ(Hold(in.Next(), *PairKey(side)), 0) << KeyName(side);
  }
}

TEST(InputTrackerTest, ButtonsTextWheelAndPointer) {
  InputTracker in;
  in.ButtonDown(0);
  in.ButtonUp(0);  // a click between two ticks
  in.ButtonDown(2);
  in.ButtonDown(7);  // not a button we know: ignored
  in.Pointer(12, 34);
  in.Text("aé");
  in.Text("😀");
  in.Wheel(1.5);
  in.Wheel(-0.5);
  Devices t1 = in.Next();
  EXPECT_TRUE(t1.ButtonDown[0] && !t1.ButtonHeld[0] && t1.ButtonReleased[0]);
  EXPECT_TRUE(t1.ButtonDown[2] && t1.ButtonHeld[2] && !t1.ButtonReleased[2]);
  EXPECT_EQ(t1.Chars, U"aé😀");
  EXPECT_EQ(t1.WheelY, 1.0);
  EXPECT_EQ(t1.PointerX, 12);
  EXPECT_EQ(t1.PointerY, 34);

  in.ButtonUp(2);
  Devices t2 = in.Next();
  EXPECT_FALSE(t2.ButtonDown[2] || t2.ButtonHeld[2]);
  EXPECT_TRUE(t2.ButtonReleased[2]);
  EXPECT_TRUE(t2.Chars.empty());
  EXPECT_EQ(t2.WheelY, 0);
  EXPECT_EQ(t2.PointerX, 12);  // the pointer stays where it was
}

TEST(DecodeUTF8Test, SkipsInvalidBytes) {
  struct {
    std::string in;
    std::u32string want;
  } cases[] = {
      {"aé€😀", U"aé€😀"},
      {"a\xff"
       "b",
       U"ab"},              // invalid lead byte
      {"\x80x", U"x"},      // stray continuation byte
      {"x\xe2\x82", U"x"},  // truncated at the end
      {"\xc0\xaf"
       "y",
       U"y"},                     // overlong encoding
      {"\xed\xa0\x80z", U"z"},    // surrogate
      {"\xf4\x90\x80\x80", U""},  // above U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeUTF8(c.in), c.want) << c.in;
}

TEST(KeyTableTest, ScancodesMapToDistinctKeysAndEveryKeyIsNamed) {
  std::set<int> keys, scancodes;
  for (const ScancodeKey& e : ScancodeTable()) {
    EXPECT_TRUE(scancodes.insert(e.Scancode).second) << SDL_GetScancodeName(e.Scancode);
    EXPECT_TRUE(keys.insert(static_cast<int>(e.K)).second) << KeyName(e.K);
    EXPECT_EQ(KeyForScancode(e.Scancode), e.K);
  }
  // Every key but the four pair keys has a physical key; the pairs follow their sides.
  EXPECT_EQ(keys.size(), static_cast<size_t>(KeyCount - 4));
  for (Key pair : {Key::Alt, Key::Control, Key::Shift, Key::Meta}) {
    EXPECT_FALSE(keys.contains(static_cast<int>(pair))) << KeyName(pair);
  }
  EXPECT_EQ(KeyForScancode(SDL_SCANCODE_KP_A), std::nullopt);

  std::set<std::string> names;
  for (int i = 0; i < KeyCount; ++i) {
    std::string name = KeyName(static_cast<Key>(i));
    EXPECT_FALSE(name.empty()) << i;
    EXPECT_TRUE(names.insert(name).second) << name;
  }
  struct {
    Key k;
    const char* name;
  } spot[] = {{Key::A, "A"},
              {Key::AltLeft, "AltLeft"},
              {Key::Digit0, "Digit0"},
              {Key::F24, "F24"},
              {Key::Tab, "Tab"},
              {Key::Meta, "Meta"},
              {Key::NumpadSubtract, "NumpadSubtract"}};
  for (const auto& s : spot) EXPECT_STREQ(KeyName(s.k), s.name);
  EXPECT_EQ(static_cast<int>(Key::Alt), 118);
  EXPECT_EQ(KeyCount, 122);
  EXPECT_STREQ(KeyName(static_cast<Key>(KeyCount)), "");

  for (auto [side, pair] : {std::pair{Key::AltLeft, Key::Alt},
                            {Key::AltRight, Key::Alt},
                            {Key::ControlLeft, Key::Control},
                            {Key::ControlRight, Key::Control},
                            {Key::ShiftLeft, Key::Shift},
                            {Key::ShiftRight, Key::Shift},
                            {Key::MetaLeft, Key::Meta},
                            {Key::MetaRight, Key::Meta}}) {
    EXPECT_EQ(PairKey(side), pair) << KeyName(side);
  }
  EXPECT_EQ(PairKey(Key::A), std::nullopt);
}

// A game that logs its calls, sees the devices, and fails on a chosen tick.
class ScriptGame : public Game {
 public:
  int fail_on = 0;  // 0: never
  Error failure = Error::New("game over");
  std::string log;
  std::vector<Devices> seen;
  int outside_w = 0, outside_h = 0;

  void Layout(int w, int h, int* sw, int* sh) override {
    outside_w = w;
    outside_h = h;
    *sw = w / 2;
    *sh = h / 2;
  }
  Error Update() override {
    seen.push_back(Current());
    log += "U";
    return static_cast<int>(seen.size()) == fail_on ? failure : Error();
  }
  void Draw(gfx::Image& screen) override {
    log += "D";
    screen.Fill({255, 0, 0, 255});
  }
};

TEST(HeadlessTest, RunEndsOnTheFirstErrorAndReturnsIt) {
  ScriptGame game;
  game.fail_on = 3;
  Headless h(game, 100, 60);
  Error err = h.Run(10);
  EXPECT_TRUE(err.same(game.failure));
  EXPECT_EQ(h.Ticks(), 3);
  EXPECT_EQ(game.log, "UUU");

  ScriptGame fine;
  Headless h2(fine, 100, 60);
  EXPECT_TRUE(h2.Run(4).ok());
  EXPECT_EQ(h2.Ticks(), 4);
}

TEST(HeadlessTest, TicksAndDrawsInOrderOnTheLaidOutScreen) {
  ScriptGame game;
  Headless h(game, 100, 60);
  ASSERT_TRUE(h.Tick(Devices()).ok());
  gfx::Image first = h.Draw();
  ASSERT_TRUE(h.Tick(Devices()).ok());
  h.Resize(40, 20);
  gfx::Image second = h.Draw();
  EXPECT_EQ(game.log, "UDUD");
  EXPECT_EQ(first.Width(), 50);
  EXPECT_EQ(first.Height(), 30);
  EXPECT_EQ(second.Width(), 20);
  EXPECT_EQ(second.Height(), 10);
  EXPECT_EQ(second.At(3, 4), (gfx::Color{255, 0, 0, 255}));
  EXPECT_EQ(game.outside_w, 40);
  EXPECT_EQ(game.seen[0].OutsideW, 100);  // filled in from the runner's outside size
  EXPECT_EQ(game.seen[0].OutsideH, 60);
}

TEST(HeadlessTest, ScriptedDevicesReachUpdateAsGiven) {
  ScriptGame game;
  Headless h(game, 100, 60);
  ASSERT_TRUE(h.Tick(Devices().Press(Key::ShiftLeft).Type("hé").Click(5, 6)).ok());
  ASSERT_TRUE(h.Tick(Devices().Hold(Key::ArrowDown, 16).Release().Scroll(-2)).ok());

  const Devices& t1 = game.seen[0];
  EXPECT_EQ(t1.KeysDown, (std::vector<Key>{Key::ShiftLeft, Key::Shift}));
  EXPECT_EQ(Hold(t1, Key::Shift), 1);
  EXPECT_EQ(t1.Chars, U"hé");
  EXPECT_EQ(t1.PointerX, 5);
  EXPECT_TRUE(t1.ButtonDown[0] && t1.ButtonHeld[0]);

  const Devices& t2 = game.seen[1];
  EXPECT_TRUE(t2.KeysDown.empty());
  EXPECT_EQ(Hold(t2, Key::ArrowDown), 16);
  EXPECT_EQ(Hold(t2, Key::ShiftLeft), 0);  // nothing carries over between scripted ticks
  EXPECT_TRUE(t2.ButtonReleased[0] && !t2.ButtonHeld[0]);
  EXPECT_EQ(t2.WheelY, -2);
  EXPECT_EQ(Hold(Current(), Key::ArrowDown), 16);
}

TEST(HeadlessTest, ScreenshotWritesThePNG) {
  ScriptGame game;
  Headless h(game, 8, 6);
  std::string path = testing::TempDir() + "app_test_screenshot.png";
  ASSERT_TRUE(h.Screenshot(path).ok());
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> bytes(4096);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  std::fclose(f);
  ::unlink(path.c_str());
  auto pic = gfx::DecodePNG(bytes);
  ASSERT_TRUE(pic) << pic.error().message();
  EXPECT_EQ(pic->W, 4);
  EXPECT_EQ(pic->H, 3);
  EXPECT_EQ(pic->At(1, 1), (gfx::Color{255, 0, 0, 255}));

  Headless empty(game, 1, 1);  // lays out a 0 x 0 screen
  EXPECT_FALSE(empty.Screenshot(path).ok());
}

// The SDL runner with SDL's dummy video driver: opens a window, ticks until Update fails.
TEST(SdlRunnerTest, RunsTicksUntilUpdateFails) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  ScriptGame game;
  game.fail_on = 3;
  Error err = RunGame(game, RunOptions{.Width = 320, .Height = 200, .Title = "test"});
  EXPECT_TRUE(err.same(game.failure)) << err.message();
  EXPECT_EQ(game.seen.size(), 3u);
  EXPECT_EQ(game.outside_w, 320);
  EXPECT_EQ(game.outside_h, 200);
  EXPECT_EQ(game.seen[0].OutsideW, 320);
  EXPECT_NE(game.log.find("UD"), std::string::npos);  // drew between ticks

  EXPECT_EQ(RunGame(game, RunOptions{.Width = 0, .Height = 200, .Title = ""}).message(),
            "app: window size 0x200 is not positive");
}

// A window that opens at a scale asks for it with the display's size and opens that many
// times as large; a resizable-in-steps window is brought to whole multiples.
TEST(SdlRunnerTest, OpensAtTheAskedScale) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  ScriptGame game;
  game.fail_on = 1;
  int displayW = 0, displayH = 0;
  RunOptions opts{.Width = 160, .Height = 100, .Title = "scaled"};
  opts.InitialScale = [&](int w, int h) {
    displayW = w;
    displayH = h;
    return 2;
  };
  opts.ResizeInSteps = true;
  Error err = RunGame(game, opts);
  EXPECT_TRUE(err.same(game.failure)) << err.message();
  EXPECT_GT(displayW, 0);
  EXPECT_GT(displayH, 0);
  EXPECT_EQ(game.outside_w, 320);
  EXPECT_EQ(game.outside_h, 200);
}

// A still picture lets the loop rest long between ticks; Wake from another thread ends the
// rest at once. The rest here would last a minute: the run ends only through Wake.
TEST(SdlRunnerTest, RestsWhenStillUntilWoken) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  // A game whose picture never changes, and a thread that watches its ticks: once they stop
  // for 200 ms (at 60 ticks a second a dozen would have run) the loop is resting, and the
  // thread wakes it. The tick after the wake ends the run.
  struct StillGame : ScriptGame {
    std::atomic<int> ticks{0};
    std::atomic<bool> woken{false};
    bool Unchanged() const override { return true; }
    Error Update() override {
      ticks++;
      return woken ? failure : Error();
    }
  } game;
  bool rested = false;
  std::thread waker([&] {
    int seen = -1;
    for (int waited = 0; waited < 50 && !rested; waited++) {  // at most 10 s
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      const int now = game.ticks;
      rested = now > 0 && now == seen;
      seen = now;
    }
    game.woken = true;
    Wake();
  });
  const auto start = std::chrono::steady_clock::now();
  RunOptions opts{.Width = 64, .Height = 48, .Title = "rest"};
  opts.IdleRestMs = 60000;  // without the wake the run would last minutes
  Error err = RunGame(game, opts);
  waker.join();
  EXPECT_TRUE(rested) << "the ticks never stopped";
  EXPECT_TRUE(err.same(game.failure)) << err.message();
  // Woken, not timed out: the rest alone would have lasted a minute.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(40));
}

TEST(StepSizeTest, NearestWholeMultiple) {
  struct Case {
    int w, h, want_w, want_h;
  } cases[] = {
      {520, 260, 520, 260},  {1040, 520, 1040, 520}, {1100, 540, 1040, 520}, {1300, 540, 1560, 780},
      {900, 700, 1560, 780}, {100, 50, 520, 260},    {0, 0, 520, 260},
  };
  for (const Case& c : cases) {
    int w = 0, h = 0;
    StepSize(c.w, c.h, 520, 260, &w, &h);
    EXPECT_EQ(w, c.want_w) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.want_h) << c.w << "x" << c.h;
  }
}

// Presenting converts premultiplied pixels to the window surface's format (over black) and
// scales with nearest sampling when the screen is smaller than the window.
TEST(SdlRunnerTest, PresentConvertsAndScales) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("present", 0, 0, 4, 2, 0);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  auto screen = gfx::Image::New(2, 1);
  ASSERT_TRUE(screen);
  screen->SubImage({0, 0, 1, 1}).Fill({10, 200, 30, 255});
  screen->SubImage({1, 0, 1, 1}).Fill({255, 0, 100, 128});  // half transparent: half as bright
  ASSERT_TRUE(Present(window, *screen).ok());

  SDL_Surface* surface = SDL_GetWindowSurface(window);
  ASSERT_NE(surface, nullptr);
  ASSERT_EQ(SDL_LockSurface(surface), 0);
  auto pixel = [&](int x, int y) {
    uint32_t v;
    std::memcpy(&v, static_cast<uint8_t*>(surface->pixels) + y * surface->pitch + x * 4, 4);
    uint8_t r, g, b;
    SDL_GetRGB(v, surface->format, &r, &g, &b);
    return gfx::Color{r, g, b, 255};
  };
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) EXPECT_EQ(pixel(x, y), (gfx::Color{10, 200, 30, 255})) << x;
    for (int x = 2; x < 4; ++x) EXPECT_EQ(pixel(x, y), (gfx::Color{128, 0, 50, 255})) << x;
  }
  SDL_UnlockSurface(surface);
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_Quit();
}

// At the window's own size each pixel is shown as over black: a translucent pixel's
// premultiplied colour, a transparent one black.
TEST(SdlRunnerTest, PresentShowsTranslucentPixelsOverBlack) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  const struct {
    gfx::Color drawn, shown;
  } cases[] = {
      {{10, 200, 30, 255}, {10, 200, 30, 255}},     {{255, 0, 100, 128}, {128, 0, 50, 255}},
      {{255, 255, 255, 1}, {1, 1, 1, 255}},         {{200, 100, 50, 0}, {0, 0, 0, 255}},
      {{255, 255, 255, 254}, {254, 254, 254, 255}}, {{3, 250, 128, 77}, {1, 75, 39, 255}},
  };
  const int n = static_cast<int>(std::size(cases));
  SDL_Window* window = SDL_CreateWindow("present", 0, 0, n, 1, 0);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  auto screen = gfx::Image::New(n, 1);
  ASSERT_TRUE(screen);
  for (int i = 0; i < n; ++i) screen->SubImage({i, 0, 1, 1}).Fill(cases[i].drawn);
  ASSERT_TRUE(Present(window, *screen).ok());

  SDL_Surface* surface = SDL_GetWindowSurface(window);
  ASSERT_NE(surface, nullptr);
  ASSERT_EQ(SDL_LockSurface(surface), 0);
  for (int i = 0; i < n; ++i) {
    uint32_t v;
    std::memcpy(&v, static_cast<uint8_t*>(surface->pixels) + i * 4, 4);
    uint8_t r, g, b;
    SDL_GetRGB(v, surface->format, &r, &g, &b);
    EXPECT_EQ((gfx::Color{r, g, b, 255}), cases[i].shown) << i;
  }
  SDL_UnlockSurface(surface);
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_Quit();
}

}  // namespace
}  // namespace kestrel::app
