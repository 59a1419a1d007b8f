// kestrelmark-launcher: prints the versions, rolls back, checks or repairs the installed game, or
// runs the launcher window.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/app/app.hpp"
#include "client/cmd/launcher/first_frame_exit.hpp"
#include "client/cmd/launcher/flags.hpp"
#include "client/cmd/launcher/handover.hpp"
#include "client/cmd/launcher/logfile.hpp"
#include "client/cmd/launcher/updater_engine.hpp"
#include "client/icons/icons.hpp"
#include "client/imageset/imageset.hpp"
#include "client/launcher/launcher.hpp"
#include "client/updater/updater.hpp"
#include "shared/buildinfo/buildinfo.hpp"
#include "shared/errors/errors.hpp"
#include "shared/errors/escape.hpp"
#include "shared/log/log.hpp"

namespace kestrel::cmd {
namespace {

constexpr const char* kProgram = "kestrelmark-launcher";

struct Flags {
  std::string updates;
  std::string server;
  bool rollback = false;
  bool version = false;
  bool verify = false;
  bool repair = false;
  bool rollbackLauncher = false;
};

constexpr int kWindowW = 520, kWindowH = 260;

// fatal logs err and ends the process at once with status 1, without closing the log file or
// waiting for background threads.
[[noreturn]] void fatal(const Error& err) {
  log::Print(err.message());
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(1);
}

// initModules builds what the program's modules need before the command line is read: the
// image-set folders from IMAGE_SET, then the item icon sheet with its production pictures and
// image sets (the release list's patterns and the toolkit's key tables are ready as the program
// is loaded). The log file is not open yet, so a fault in the built-in icon data is logged to
// standard error and stops the program.
void initModules() {
  log::SetReports(true);  // the launcher's log says what art it found
  imageset::Init();
  if (Error err = icons::Init()) fatal(err);
}

std::string shownVersion() {
  return std::string(buildinfo::ShownVersion(buildinfo::LauncherVersion));
}

// installLauncher installs a newer launcher that the checked list names, once the game has been
// started and the window has closed, so that it never delays the game.
void installLauncher(UpdaterEngine& engine) {
  auto list = engine.AfterLaunch();
  if (!list || !list->Launcher) return;
  auto done = engine.Updater().InstallLauncher(Context::Background(), *list, nullptr);
  if (!done)
    log::Printf("launcher: install launcher %s: %s", list->Launcher->Version.c_str(),
                done.error().message().c_str());
}

// launcherLine: the second line of -version: the newest launcher installed, and which launcher
// this is.
std::string launcherLine(const updater::Updater& u, const Handover& handover) {
  std::string newest = u.NewestLauncher();
  std::string installed = newest.empty() ? "none" : newest;
  if (!newest.empty() && u.LauncherBad(newest)) installed += " (marked bad)";
  std::string how =
      handover.from.empty() ? "started directly" : "handed over by launcher " + handover.from;
  return Sprintf("launcher installed: %s; this is launcher %s, %s\n", installed.c_str(),
                 shownVersion().c_str(), how.c_str());
}

// runWindow opens the launcher window and runs it until the game has started or the user
// leaves. It never returns: the process ends without waiting for the background run, which may
// still be checking or downloading when the window is closed.
[[noreturn]] void runWindow(updater::Updater u, const Flags& flags, const Handover& handover,
                            const std::vector<std::string>& args, std::int64_t started) {
  const std::string title = updater::Title(u.Kind);
  const std::string kind = u.Kind;
  const std::string dir = u.Dir;
  std::FILE* logFile = OpenLogFile(dir, updater::MaxLogSize);
  log::SetFile(logFile);
  log::Printf("%s launcher %s (%s), game installed: %s, in %s", title.c_str(),
              shownVersion().c_str(), u.Platform.c_str(), Quote(u.Installed()).c_str(),
              dir.c_str());
  if (!handover.from.empty()) {
    std::string quoted;
    for (const std::string& a : args) quoted += " " + Quote(a);
    log::Printf("launcher: started by launcher %s, with the arguments:%s", handover.from.c_str(),
                quoted.c_str());
    if (!handover.passedOver.empty()) log::Print("launcher: " + handover.passedOver);
  }
  if (!handover.note.empty()) log::Print(handover.note);

  auto engine = std::make_shared<UpdaterEngine>(std::move(u));
  auto l = launcher::Launcher::New(engine, flags.server, dir);
  if (!l) fatal(l.error());
  // The system's title bar keeps the product label; inside, the title is the product's name and
  // the subtitle under it names the flavour.
  (*l)->Title = "Kestrelmark";
  (*l)->Flavour = kind == "2.5d" ? "2.5D" : "2D";

  app::RunOptions window;
  window.Width = kWindowW;
  window.Height = kWindowH;
  window.Title = title;
  // Large on a large screen, at whole scales only so the pixel art stays crisp.
  window.InitialScale = launcher::InitialScale;
  window.ResizeInSteps = true;
  // The window changes only on input or on news from its task, which wakes the loop; the
  // installed version it shows is looked at once a second.
  window.IdleRestMs = 250;
  (*l)->Start();  // checking starts while the window opens

  app::Game* game = l->get();
  std::optional<FrameNotice> notice;
  if (handover.frameFd >= 0) game = &notice.emplace(*game, handover.frameFd);
  std::optional<FirstFrameExit> timed;
  if (std::getenv("KESTREL_EXIT_AFTER_FIRST_FRAME")) game = &timed.emplace(*game, started);
  Error err = app::RunGame(*game, window);
  if (err && !Is(err, launcher::ErrDone)) fatal(err);
  installLauncher(*engine);

  log::SetFile(nullptr);
  if (logFile) std::fclose(logFile);
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(0);
}

// printDistribution adds what support staff need for "why didn't I get it?": the rollout bucket
// of the newest release seen (when this installation has an id) and the last list's expiry.
void printDistribution(const updater::Updater& u, const std::string& installed) {
  std::string id = u.KnownInstallationID();
  std::string newest = u.Newest();
  std::string release = newest.empty() ? installed : newest;
  if (!id.empty() && !release.empty()) {
    std::printf(
        "rollout bucket for release %s: %d (a release rolling out to N %% reaches buckets "
        "below N)\n",
        release.c_str(), updater::RolloutBucket(id, release));
  }
  if (auto expires = u.ListExpiry())
    std::printf("release list expires: %s\n", updates::FormatTime(*expires).c_str());
}

// printChecks prints one line per file ("<path>: ok", "damaged" or "missing"): true when all
// are ok.
bool printChecks(const std::vector<updater::Updater::FileCheck>& checks) {
  bool whole = true;
  for (const auto& c : checks) {
    std::printf("%s: %s\n", Escape(c.path).c_str(), updater::StateName(c.state));
    whole = whole && c.state == updater::Updater::FileState::ok;
  }
  std::fflush(stdout);
  return whole;
}

// checkFiles prints one line per file of the current version; with repair it then downloads
// again what is not intact (and the kept list, when that is what failed). Exit status 0 when
// the version is whole (at the end), 1 otherwise.
int checkFiles(updater::Updater& u, bool repair) {
  std::FILE* logFile = nullptr;
  if (repair) {
    logFile = OpenLogFile(u.Dir, updater::MaxLogSize);
    log::SetFile(logFile);
  }
  auto checks = u.Verify();
  if (!checks) {
    std::fprintf(stderr, "%s\n", Escape(checks.error().message()).c_str());
    // Without a valid kept list nothing can be checked; repair fetches it again first.
    if (!repair) return 1;
  } else {
    const bool whole = printChecks(*checks);
    if (whole || !repair) return whole ? 0 : 1;
  }
  if (Error err = u.Repair(Context::Background(), nullptr)) {
    // Standard error says it once, plainly; the log file keeps it with its time (the logger
    // would write it to standard error a second time).
    LogToFileOnly(logFile, err.message());
    // Nothing installed: the check above said so already, in the same words.
    if (checks || checks.error().message() != err.message())
      std::fprintf(stderr, "%s\n", Escape(err.message()).c_str());
    if (std::string newer = updater::OfferedInstead(err); !newer.empty())
      std::fprintf(stderr, "Start the launcher without -repair to update to %s.\n", newer.c_str());
    return 1;
  }
  if (!checks) {
    auto after = u.Verify();
    if (!after) {
      std::fprintf(stderr, "%s\n", Escape(after.error().message()).c_str());
      return 1;
    }
    return printChecks(*after) ? 0 : 1;
  }
  for (const auto& c : *checks) {
    if (c.state != updater::Updater::FileState::ok)
      std::printf("%s: repaired\n", Escape(c.path).c_str());
  }
  return 0;
}

int run(int argc, char** argv) {
  const std::int64_t started = MonotonicNanos();
  // Before anything else: a newer launcher installed beside the game runs in this one's place.
  const Handover handover = HandOver(argc, argv);
  initModules();

  Flags flags;
  FlagSet set(kProgram);
  set.Text("updates", &flags.updates,
           "the update address (default " + std::string(buildinfo::DefaultUpdatesURL) + ")");
  set.Text("server", &flags.server, "the game server (default: the release's)");
  set.Switch("rollback", &flags.rollback, "go back to the version installed before this one");
  set.Switch("version", &flags.version, "print the launcher's version and the game's installed");
  set.Switch("verify", &flags.verify,
             "check the installed game's files against the signed list they came with");
  set.Switch("repair", &flags.repair,
             "check the installed game's files and download again what is damaged or missing");
  set.Switch("rollback-launcher", &flags.rollbackLauncher,
             "remove the newest installed launcher and mark it bad");
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (Error err = set.Parse(args)) {
    if (Is(err, ErrHelp)) {
      std::fputs(set.Usage().c_str(), stderr);
      return 0;
    }
    std::fprintf(stderr, "%s\n%s", Escape(err.message()).c_str(), set.Usage().c_str());
    return 2;
  }

  Result<updater::Updater> u = updater::Updater::New(flags.updates);
  if (!u) fatal(u.error());
  const std::string title = updater::Title(u->Kind);
  const bool window = !flags.version && !flags.rollback && !flags.rollbackLauncher &&
                      !flags.verify && !flags.repair;
  if (!window && !handover.note.empty()) log::Print(handover.note);

  // The version request wins over the rollback request.
  if (flags.version) {
    std::string installed = u->Installed();
    std::printf("%s launcher %s (%s); game installed: %s\n", title.c_str(), shownVersion().c_str(),
                u->Platform.c_str(), installed.empty() ? "none yet" : installed.c_str());
    std::fputs(launcherLine(*u, handover).c_str(), stdout);
    printDistribution(*u, installed);
    return 0;
  }
  if (flags.rollback) {
    Result<std::string> now = u->Rollback();
    if (!now) {
      std::fprintf(stderr, "%s\n", Escape(now.error().message()).c_str());
      return 1;
    }
    std::printf("%s %s is current again.\n", title.c_str(), now->c_str());
    return 0;
  }
  if (flags.rollbackLauncher) {
    auto back = u->RollbackLauncher();
    if (!back) {
      std::fprintf(stderr, "%s\n", back.error().message().c_str());
      return 1;
    }
    std::printf("%s launcher %s is removed and marked bad; %s runs from now on.\n", title.c_str(),
                back->first.c_str(),
                back->second.empty() ? ("launcher " + shownVersion()).c_str()
                                     : ("launcher " + back->second).c_str());
    return 0;
  }
  if (flags.verify || flags.repair) return checkFiles(*u, flags.repair);
  u->KeepLaunchers = handover.visited;  // the way this start came stays installed
  runWindow(std::move(*u), flags, handover, args, started);
}

}  // namespace
}  // namespace kestrel::cmd

int main(int argc, char** argv) {
  return kestrel::cmd::run(argc, argv);
}
