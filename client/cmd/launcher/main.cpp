// kestrelmark-launcher: prints the versions, rolls back, or runs the launcher window.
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
#include "client/cmd/launcher/updater_engine.hpp"
#include "client/icons/icons.hpp"
#include "client/imageset/imageset.hpp"
#include "client/launcher/folders.hpp"
#include "client/launcher/launcher.hpp"
#include "client/updater/updater.hpp"
#include "shared/buildinfo/buildinfo.hpp"
#include "shared/errors/errors.hpp"
#include "shared/log/log.hpp"

namespace kestrel::cmd {
namespace {

constexpr const char* kProgram = "kestrelmark-launcher";

struct Flags {
  std::string updates;
  std::string server;
  bool rollback = false;
  bool version = false;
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
  imageset::Init();
  if (Error err = icons::Init()) fatal(err);
}

std::string shownVersion() {
  return std::string(buildinfo::ShownVersion(buildinfo::LauncherVersion));
}

// openLogFile creates the installation folder and opens "launcher.log" there, truncated, for the
// window run. nullptr when either fails: the log then stays on standard error, silently.
std::FILE* openLogFile(const std::string& dir) {
  if (launcher::MakeFolders(dir)) return nullptr;
  std::string path = launcher::JoinPath(dir, "launcher.log");
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "w+");
  if (!f) ::close(fd);
  return f;
}

// runWindow opens the launcher window and runs it until the game has started or the user
// leaves. It never returns: the process ends without waiting for the background run, which may
// still be checking or downloading when the window is closed.
[[noreturn]] void runWindow(updater::Updater u, const Flags& flags, std::int64_t started) {
  const std::string title = updater::Title(u.Kind);
  const std::string dir = u.Dir;
  std::FILE* logFile = openLogFile(dir);
  log::SetFile(logFile);
  log::Printf("%s launcher %s (%s), game installed: %s, in %s", title.c_str(),
              shownVersion().c_str(), u.Platform.c_str(), Quote(u.Installed()).c_str(),
              dir.c_str());

  auto l =
      launcher::Launcher::New(std::make_shared<UpdaterEngine>(std::move(u)), flags.server, dir);
  if (!l) fatal(l.error());
  (*l)->Title = title;

  app::RunOptions window;
  window.Width = kWindowW;
  window.Height = kWindowH;
  window.Title = title;
  (*l)->Start();  // checking starts while the window opens

  app::Game* game = l->get();
  std::optional<FirstFrameExit> timed;
  if (std::getenv("KESTREL_EXIT_AFTER_FIRST_FRAME")) game = &timed.emplace(*game, started);
  Error err = app::RunGame(*game, window);
  if (err && !Is(err, launcher::ErrDone)) fatal(err);

  log::SetFile(nullptr);
  if (logFile) std::fclose(logFile);
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(0);
}

int run(int argc, char** argv) {
  const std::int64_t started = MonotonicNanos();
  initModules();

  Flags flags;
  FlagSet set(kProgram);
  set.Text("updates", &flags.updates,
           "the update address (default " + std::string(buildinfo::DefaultUpdatesURL) + ")");
  set.Text("server", &flags.server, "the game server (default: the release's)");
  set.Switch("rollback", &flags.rollback, "go back to the version installed before this one");
  set.Switch("version", &flags.version, "print the launcher's version and the game's installed");
  if (Error err = set.Parse(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc))) {
    if (Is(err, ErrHelp)) {
      std::fputs(set.Usage().c_str(), stderr);
      return 0;
    }
    std::fprintf(stderr, "%s\n%s", err.message().c_str(), set.Usage().c_str());
    return 2;
  }

  Result<updater::Updater> u = updater::Updater::New(flags.updates);
  if (!u) fatal(u.error());
  const std::string title = updater::Title(u->Kind);

  // The version request wins over the rollback request.
  if (flags.version) {
    std::string installed = u->Installed();
    std::printf("%s launcher %s (%s); game installed: %s\n", title.c_str(), shownVersion().c_str(),
                u->Platform.c_str(), installed.empty() ? "none yet" : installed.c_str());
    return 0;
  }
  if (flags.rollback) {
    Result<std::string> now = u->Rollback();
    if (!now) {
      std::fprintf(stderr, "%s\n", now.error().message().c_str());
      return 1;
    }
    std::printf("%s %s is current again.\n", title.c_str(), now->c_str());
    return 0;
  }
  runWindow(std::move(*u), flags, started);
}

}  // namespace
}  // namespace kestrel::cmd

int main(int argc, char** argv) {
  return kestrel::cmd::run(argc, argv);
}
