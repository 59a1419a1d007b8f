#include "client/launcher/launcher.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <thread>

#include "client/launcher/folders.hpp"
#include "client/updater/updater.hpp"
#include "shared/log/log.hpp"

namespace kestrel::launcher {

const Error ErrDone = Error::New("launcher: done");

namespace {

constexpr std::string_view kUpdaterPrefix = "updater: ";
constexpr const char* kOlderExplained =
    "The update server offered an older version than you have. Play anyway, or try again later.";

// writeAll writes the whole text to fd, retrying short writes.
bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

Launcher::Launcher(std::shared_ptr<Engine> engine, std::string server, std::string folder)
    : engine(std::move(engine)),
      server(std::move(server)),
      serverFile(folder.empty() ? std::string() : JoinPath(folder, "server")) {}

Result<std::shared_ptr<Launcher>> Launcher::New(std::shared_ptr<Engine> engine, std::string server,
                                                std::string folder) {
  std::shared_ptr<Launcher> l(
      new Launcher(std::move(engine), std::move(server), std::move(folder)));
  if (Error err = l->prepareWindow()) return Fail(err);
  return l;
}

void Launcher::Start() {
  {
    std::lock_guard lock(mu);
    if (running) return;
    running = true;
    phase = Phase::checking;
    status = "Checking for updates...";
    problem.clear();
    done = 0;
    total = 0;
  }
  // The thread keeps the launcher alive; the process never waits for it.
  std::thread([self = shared_from_this()] { self->run(); }).detach();
}

void Launcher::Play() {
  set(Phase::starting, "Starting...");
  launch();
}

void Launcher::run() {
  // Clear running on every way out.
  struct Finish {
    Launcher* l;
    ~Finish() {
      std::lock_guard lock(l->mu);
      l->running = false;
    }
  } finish{this};

  Context ctx = Context::Background();
  Result<updates::Manifest> list = engine->Check(ctx);
  if (!list) {
    fail("Couldn't check for updates", list.error());
    return;
  }
  rememberServer(list->Server);
  set(Phase::downloading, Sprintf("Downloading Kestrelmark %s...", list->Version.c_str()));

  Result<bool> updated = engine->Update(ctx, *list, [this](const Report& r) {
    std::lock_guard lock(mu);
    done = r.done;
    total = r.total;
  });
  if (!updated) {
    fail("Couldn't update", updated.error());
    return;
  }
  if (*updated) {
    set(Phase::starting, Sprintf("Updated to %s. Starting...", list->Version.c_str()));
  } else {
    set(Phase::starting, "Kestrelmark is up to date. Starting...");
  }
  launch();
}

void Launcher::launch() {
  if (Error err = engine->Launch(gameServer())) {
    fail("Couldn't start the game", err);
    return;
  }
  set(Phase::launched, "Have fun!");
}

std::string Launcher::gameServer() const {
  if (!server.empty()) return server;
  if (serverFile.empty()) return {};
  std::ifstream in(serverFile, std::ios::binary);
  if (!in) return {};
  std::ostringstream content;
  content << in.rdbuf();
  return std::string(updates::TrimSpace(content.str()));
}

void Launcher::rememberServer(const std::string& address) const {
  // An empty address keeps the one remembered from an earlier release. Failures only mean
  // the next start falls back to the flag or no server, so they are ignored.
  if (address.empty() || serverFile.empty()) return;
  if (MakeFolders(ParentFolder(serverFile))) return;
  int fd = ::open(serverFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  writeAll(fd, address + "\n");
  ::close(fd);
}

void Launcher::set(Phase p, std::string s) {
  std::lock_guard lock(mu);
  phase = p;
  status = std::move(s);
  problem.clear();
}

void Launcher::fail(std::string_view step, const Error& err) {
  std::string stepText(step);
  log::Printf("launcher: %s: %s", stepText.c_str(), err.message().c_str());

  std::string explained = err.message();
  if (explained.starts_with(kUpdaterPrefix)) explained.erase(0, kUpdaterPrefix.size());
  if (Is(err, updater::ErrOlder)) explained = kOlderExplained;

  std::lock_guard lock(mu);
  phase = Phase::failed;
  status = stepText + ".";
  problem = std::move(explained);
}

Snapshot Launcher::snapshot() const {
  std::lock_guard lock(mu);
  return Snapshot{phase, status, problem, done, total};
}

}  // namespace kestrel::launcher
