// The hand-over to a newer launcher installed beside the game.
//
// First thing at start, the launcher the player started looks for the newest launcher recorded
// in the installation folder. When that one is newer, not marked bad and intact (its file matches
// the signed list kept beside it, whose signature checks with this launcher's own keys), this
// launcher starts it with the same arguments and an environment mark, and stays as its watcher:
// it forks, the child executes the newer program, and the parent waits for it, passing on the
// signals that ask a program to end. The newer launcher tells the parent through an inherited
// pipe when its window has shown its first frame.
//
// Watching from the parent, rather than only leaving a record for the next start to find, is
// what lets a bad launcher never lock a player out: when the newer one ends by a signal or with
// a status other than 0, 1 or 2 before its first frame, the parent counts the failure and runs
// itself at once, in the same start; the second such failure in a row marks that version bad for
// good (until a newer one is installed). Exit statuses and signals of the newer launcher are
// passed on as this process's own, so whoever started the launcher sees one program.
//
// The marks list the launchers handed over to in this start. A launcher started by a hand-over
// may hand over once more, but only to one newer than every launcher listed and not listed
// itself, so the hand-overs of a start end, however the versions were labelled. This is what
// carries a change of release key: the starting launcher cannot check a launcher whose list only
// the new key signs, so it starts the launcher that trusts both keys, which can.
#pragma once

#include <string>
#include <vector>

#include "client/app/app.hpp"

namespace kestrel::cmd {

// The environment mark a handed-over launcher finds: the version of the launcher that started
// it; and the descriptor to tell it that the first frame was shown.
// The launchers handed over to in this start, and why the starting one passed over the newest.
inline constexpr const char* kHandedOverMark = "KESTREL_LAUNCHER_HANDED_OVER";
inline constexpr const char* kFrameFdMark = "KESTREL_LAUNCHER_FRAME_FD";
inline constexpr const char* kVisitedMark = "KESTREL_LAUNCHER_VISITED";
inline constexpr const char* kPassedOverMark = "KESTREL_LAUNCHER_PASSED_OVER";

struct Handover {
  std::string from;  // the launcher that handed over to this one; "" when started directly
  int frameFd = -1;  // where to report the first frame; -1 when nobody waits for it
  std::vector<std::string> visited;  // the launchers handed over to in this start
  std::string passedOver;            // why launchers before passed over the newest, if they did
  std::string note;  // why this launcher runs itself, for the log; "" when nothing to say
};

// HandOver runs before anything else in main. It returns when this launcher is to run itself;
// after a hand-over it ends the process as the newer launcher ended.
Handover HandOver(int argc, char** argv);

// The launcher's text flags, whose value may be the next argument.
inline const std::vector<std::string> kTextFlags = {"updates", "server"};

// FrameNotice passes every call to the launcher's game and, on the tick after the first frame
// was drawn, writes one byte to the starting launcher's pipe and closes it.
class FrameNotice : public app::Game {
 public:
  FrameNotice(app::Game& game, int fd) : game_(game), fd_(fd) {}
  ~FrameNotice() override;
  void Layout(int ow, int oh, int* sw, int* sh) override { game_.Layout(ow, oh, sw, sh); }
  Error Update() override;
  void Draw(gfx::Image& screen) override {
    game_.Draw(screen);
    drawn_ = true;
  }
  bool Unchanged() const override { return game_.Unchanged(); }
  bool FillsScreen() const override { return game_.FillsScreen(); }

 private:
  app::Game& game_;
  int fd_;
  bool drawn_ = false;
};

}  // namespace kestrel::cmd
