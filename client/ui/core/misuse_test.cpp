/*
 * Checks that presenting a frame through the Canvas reports each missing call once. A handler
 * installed in SetUp collects messages instead of aborting, and TearDown restores the build's
 * default. Each case builds one tick on a frame with no parts, attaching a Layout or Drag by hand
 * through the frame's core so that NewFrame runs no Begin. A death test checks that StopOnMisuse
 * aborts with the message text.
 */
#include "client/ui/core/misuse.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/ui/core/canvas.hpp"
#include "client/ui/core/drag.hpp"
#include "client/ui/core/window.hpp"
#include "client/ui/theme/testtheme.hpp"

namespace kestrel::ui {
namespace {

class Misuse : public ::testing::Test {
 protected:
  std::unique_ptr<Theme> th = testing::testTheme();
  std::vector<std::string> messages;
  ui::Layout layout;
  ui::Drag drag;
  Canvas canvas;
  gfx::Image screen = *gfx::Image::New(320, 200);

  void SetUp() override {
    // The handler captures this, so TearDown's empty handler keeps it from outliving the fixture.
    SetMisuseHandler([this](std::string_view m) { messages.emplace_back(m); });
    canvas.Layout(320, 200);
  }
  void TearDown() override { SetMisuseHandler(nullptr); }
};

TEST_F(Misuse, EachMissingCallIsNamedWhenTheTickIsPresented) {
  struct Case {
    const char* what;
    std::function<void(Frame&)> tick;  // builds the tick on a frame with nothing attached
    bool presentConst;                 // presents through a const pointer (no Finish)
    std::string want;                  // part of the one message; "" for none
  } cases[] = {
      {"all well", [](Frame& f) { f.Window(WindowSpec{.ID = "bag"}).End(); }, false, ""},
      {"a window left open",
       [](Frame& f) {
         Window w = f.Window(WindowSpec{.Title = "Bag"});
         w.Text("no End", Tone::Text);
       },
       false, "call Window::End()"},
      {"Begin forgotten with a Layout",
       [this](Frame& f) {
         // Attached directly rather than through NewFrame's parts, so Begin never runs and only
         // that check fires.
         detail::core(f).layout = &layout;
         f.Window(WindowSpec{.ID = "bag"}).End();
       },
       false, "Frame::Begin() was not called"},
      {"Begin forgotten with a Drag",
       [this](Frame& f) {
         detail::core(f).drag = &drag;
         f.Window(WindowSpec{}).End();
       },
       false, "Frame::Begin() was not called"},
      {"Finish forgotten, the frame presented as const",
       [this](Frame& f) {
         detail::core(f).layout = &layout;
         // Begin runs here, so only the missing Finish can be reported.
         f.Begin();
         f.Window(WindowSpec{.ID = "bag"}).End();
       },
       true, "Frame::Finish() was not called"},
      {"Finish run by presenting",
       [this](Frame& f) {
         // This is the same tick as the case before; presenting through a non-const pointer runs
         // Finish, so nothing is reported.
         detail::core(f).layout = &layout;
         f.Begin();
         f.Window(WindowSpec{.ID = "bag"}).End();
       },
       false, ""},
      {"one id for two windows",
       [this](Frame& f) {
         detail::core(f).layout = &layout;
         f.Begin();
         f.Window(WindowSpec{.ID = "bag"}).End();
         // Both windows are ended, so the repeated id is the tick's only fault.
         f.Window(WindowSpec{.ID = "bag"}).End();
       },
       false, "window id \"bag\" was used by two windows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages.clear();
    Frame f = NewFrame(th.get(), Input{}, 320, 200);
    c.tick(f);
    if (c.presentConst) {
      // The const pointer selects the Present that cannot run Finish itself.
      canvas.Present(screen, static_cast<const Frame*>(&f));
    } else {
      canvas.Present(screen, &f);
    }
    if (c.want.empty()) {
      // The streamed message is evaluated only when the check fails, so front() is read only when
      // there is a message.
      EXPECT_TRUE(messages.empty()) << messages.front();
    } else {
      // Exactly one message: a case that tripped a second check would fail here.
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_NE(messages[0].find(c.want), std::string::npos) << messages[0];
    }
  }
}

TEST_F(Misuse, NewFrameWithPartsRunsBeginAndPresentingRunsFinish) {
  Frame f = NewFrame(th.get(), Input{}, 320, 200, FrameParts{.Layout = &layout, .Drag = &drag});
  EXPECT_EQ(f.Layout(), &layout);
  // NewFrame given parts has already run Begin, so the tick calls it no further.
  EXPECT_TRUE(detail::core(f).begunTick);
  f.Window(WindowSpec{.ID = "bag"}).End();
  canvas.Present(screen, &f);
  EXPECT_TRUE(detail::core(f).finishedTick);
  EXPECT_TRUE(messages.empty());
}

TEST(MisuseDeathTest, StopOnMisuseStopsWithTheMessage) {
  auto th = testing::testTheme();
  // The handler is set inside the death statement, so only the child process that runs it aborts;
  // the window is left open, and the expected text is StopOnMisuse's prefix followed by the
  // message.
  EXPECT_DEATH(
      {
        SetMisuseHandler(StopOnMisuse);
        Canvas canvas;
        canvas.Layout(100, 100);
        gfx::Image screen = *gfx::Image::New(100, 100);
        Frame f = NewFrame(th.get(), Input{}, 100, 100);
        Window w = f.Window(WindowSpec{});
        canvas.Present(screen, &f);
      },
      "kestrel ui: a window was begun and never ended");
}

}  // namespace
}  // namespace kestrel::ui
