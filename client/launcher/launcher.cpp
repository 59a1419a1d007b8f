#include "client/launcher/launcher.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "client/launcher/folders.hpp"
#include "client/updater/updater.hpp"
#include "shared/errors/escape.hpp"
#include "shared/log/log.hpp"

namespace kestrel::launcher {

const Error ErrDone = Error::New("launcher: done");

Launcher::Launcher(std::shared_ptr<Engine> engine, std::string server, std::string folder)
    : engine(std::move(engine)),
      server(std::move(server)),
      serverFile(folder.empty() ? std::string() : JoinPath(folder, "server")),
      folder(std::move(folder)) {}

double Launcher::now() const {
  if (Clock) return Clock();
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

Result<std::shared_ptr<Launcher>> Launcher::New(std::shared_ptr<Engine> engine, std::string server,
                                                std::string folder) {
  std::shared_ptr<Launcher> l(
      new Launcher(std::move(engine), std::move(server), std::move(folder)));
  if (Error err = l->prepareWindow()) return Fail(err);
  return l;
}

void Launcher::Start() {
  begin(Work::update);
}

void Launcher::Repair() {
  begin(Work::repair);
}

void Launcher::begin(Work work) {
  std::uint64_t myGen;
  {
    std::lock_guard lock(mu);
    if (busy) return;  // a second run never starts while one works
    busy = true;
    myGen = ++gen;
    this->work = work;
    // Resuming a paused update keeps its bytes on disk in view while the list is checked again.
    const bool resuming = phase == Phase::paused && work == Work::update && total > 0;
    phase = Phase::checking;
    status = work == Work::repair ? "Checking the game's files..." : "Checking for updates...";
    neutral = false;
    problem.clear();
    details.clear();
    notes.clear();
    offered.clear();
    repairNote.clear();
    ++texts;
    phaseAt = lastByteAt = now();
    if (resuming) {
      report = Report{.done = done, .total = total, .resumedAt = done};
    } else {
      done = 0;
      total = 0;
      report = Report{};
    }
    ctx = Context::Background().WithCancel();
    if (running) {
      // A cancelled run is still winding down on its thread: it takes this one over when it
      // ends, so two runs never touch the installation at once.
      queued = true;
      queuedWork = work;
      return;
    }
    running = true;
  }
  // The thread keeps the launcher alive; the process never waits for it.
  std::thread([self = shared_from_this(), myGen, work, c = *ctx] {
    self->run(myGen, work, c);
  }).detach();
}

void Launcher::Pause() {
  std::lock_guard lock(mu);
  if (!busy || (phase != Phase::checking && phase != Phase::downloading)) return;
  if (ctx) ctx->Cancel();
  ++gen;  // what the cancelled run still reports is ignored
  busy = false;
  phase = Phase::paused;
  status = "Update paused.";
  neutral = false;
  problem.clear();
  details.clear();
  ++texts;
  report.retryIn = 0;
  report.waiting = false;
  report.serverAsked = false;
}

void Launcher::Play() {
  launch(startPlay());
}

std::uint64_t Launcher::startPlay() {
  std::uint64_t myGen;
  {
    std::lock_guard lock(mu);
    myGen = ++gen;
  }
  set(myGen, Phase::starting, "Starting...");
  return myGen;
}

void Launcher::run(std::uint64_t myGen, Work work, Context runCtx) {
  while (true) {
    runOnce(myGen, work, runCtx);
    std::lock_guard lock(mu);
    if (!queued) {
      running = false;
      return;
    }
    queued = false;
    myGen = gen;
    work = queuedWork;
    runCtx = *ctx;
  }
}

void Launcher::runOnce(std::uint64_t myGen, Work work, const Context& runCtx) {
  std::string version;  // the release being installed, once the list is checked
  auto progress = [this, myGen, work, &version](const Report& r) {
    {
      std::lock_guard lock(mu);
      if (myGen != gen) return;
      // The quiet time counts from the last byte, or from the end of a wait that explained it.
      if (r.done != done || r.checkingFiles != report.checkingFiles || r.retryIn > 0 ||
          report.retryIn > 0 || r.waiting || report.waiting || r.resumedAt != report.resumedAt) {
        lastByteAt = now();
      }
      if (work == Work::repair && !r.checkingFiles && r.broken > 0 && report.broken == 0) {
        status = Sprintf("Repairing %d damaged or missing file%s...", r.broken,
                         r.broken == 1 ? "" : "s");
        ++texts;
      }
      // Patches and compressed copies: the status line says what they save.
      bool saving = r.whole != report.whole || r.total != report.total;
      report = r;
      done = r.done;
      total = r.total;
      if (saving && !version.empty() && phase == Phase::downloading) {
        std::string line = DownloadStatus(version, r);
        if (line != status) {
          status = std::move(line);
          ++texts;
        }
      }
    }
    app::Wake();
  };

  if (work == Work::repair) {
    set(myGen, Phase::downloading, "Checking the game's files...");
    if (Error err = engine->Repair(runCtx, progress)) {
      fail(myGen, Step::repair, err);
      return;
    }
    // Say what the check found: the player sees that something happened even when nothing
    // needed mending.
    std::string found;
    {
      std::lock_guard lock(mu);
      if (myGen != gen) return;
      const int files = report.files, broken = report.broken;
      if (broken > 0) {
        found = Sprintf("Repaired %d file%s", broken, broken == 1 ? "" : "s");
      } else if (files == 1) {
        found = "The game's file is intact";
      } else if (files > 1) {
        found = Sprintf("All %d of the game's files are intact", files);
      } else {
        found = "The game's files are intact";
      }
      repairNote = found;
    }
    set(myGen, Phase::starting, found + ". Starting...");
    launch(myGen);
    return;
  }

  Result<updates::Manifest> list = engine->Check(runCtx);
  if (!list) {
    fail(myGen, Step::check, list.error());
    return;
  }
  // Asked before the phase moves: a release a staged rollout holds back is not downloaded, so
  // the window never says it is (the run stays checking until it starts the installed game),
  // and its note, which belongs to a download, is not shown.
  const bool held = engine->HeldBack(*list);
  if (!held) {
    set(myGen, Phase::downloading, DownloadStatus(list->Version, Report{}));
    std::lock_guard lock(mu);
    version = list->Version;
    if (myGen == gen) {
      lastByteAt = now();
      notes = list->Notes;
      ++texts;
    }
  }
  app::Wake();

  // Held back, the update only looks (it may wait for another launcher's install): no bar.
  Result<bool> updated = engine->Update(runCtx, *list, held ? Progress() : Progress(progress));
  if (!updated) {
    // A refused list (older, unsafe) names no server of ours: the remembered one stays.
    fail(myGen, Step::update, updated.error());
    return;
  }
  // The address of the version that is current now: the list's when it was installed, or the
  // kept list's when another launcher installed a newer one meanwhile.
  std::optional<std::string> current = engine->CurrentServer();
  rememberServer(current ? *current : list->Server);
  if (*updated) {
    set(myGen, Phase::starting, Sprintf("Updated to %s. Starting...", list->Version.c_str()));
  } else {
    set(myGen, Phase::starting, "Kestrelmark is up to date. Starting...");
  }
  launch(myGen);
}

void Launcher::launch(std::uint64_t myGen) {
  {
    std::lock_guard lock(mu);
    if (myGen != gen) return;  // cancelled, or the player chose something else
  }
  if (Error err = engine->Launch(gameServer())) {
    fail(myGen, Step::launch, err);
    return;
  }
  set(myGen, Phase::launched, "Have fun!");
  std::lock_guard lock(mu);
  if (myGen == gen) busy = false;
}

std::string Launcher::gameServer() const {
  if (!server.empty()) return server;
  if (serverFile.empty()) return {};
  // Capped like the other state files; an address that isn't one (edited by hand) is not
  // handed to the game.
  auto content = updater::ReadStateFile(serverFile);
  if (!content) return {};
  std::string address(updates::TrimSpace(*content));
  return updates::URLText(address) ? address : std::string();
}

void Launcher::rememberServer(const std::string& address) const {
  // An empty address keeps the one remembered from an earlier release. Failures only mean
  // the next start falls back to the flag or no server, so they are ignored. The file is
  // replaced whole and flushed: a crash or a reader never sees it empty or half-written.
  if (address.empty() || serverFile.empty()) return;
  const std::string folder = ParentFolder(serverFile);
  if (MakeFolders(folder)) return;
  (void)updater::WriteStateFile(folder, "server", address + "\n");
}

void Launcher::set(std::uint64_t myGen, Phase p, std::string s) {
  {
    std::lock_guard lock(mu);
    if (myGen != gen) return;
    if (phase != p) phaseAt = now();
    phase = p;
    status = std::move(s);
    neutral = false;
    problem.clear();
    details.clear();
    ++texts;
  }
  app::Wake();  // the window may be resting: show the new phase now
}

void Launcher::fail(std::uint64_t myGen, Step failed, const Error& err) {
  std::string stepText(StepText(failed));
  // A cancelled run's error is the cancel itself: the paused phase already says so.
  {
    std::lock_guard lock(mu);
    if (myGen != gen) return;
  }
  // Whole, even with a NUL inside: the logger escapes it.
  log::Print("launcher: " + stepText + ": " + err.message());

  // The words depend on whether a game is there to play; asking opens files, so not under the
  // lock.
  Circumstances c{
      .installed = engine->Installed(), .folder = folder, .offered = updater::OfferedInstead(err)};
  const FailureKind k = Classify(failed, err);
  {
    std::lock_guard lock(mu);
    if (myGen != gen) return;
    c.needBytes = report.total - report.done;
    c.repairNote = repairNote;
    Told told = Tell(failed, k, c);
    busy = false;
    phase = Phase::failed;
    phaseAt = now();
    status = std::move(told.heading);
    neutral = told.neutral;
    step = failed;
    kind = k;
    problem = std::move(told.sentence);
    offered = std::move(c.offered);
    // The details show the exact message as the log has it: escaped, so a server's text can
    // neither hide nor forge anything there.
    details = Escape(err.message());
    notes.clear();  // a release's note never stands under a failure
    ++texts;
  }
  app::Wake();
}

Snapshot Launcher::snapshot() const {
  Snapshot s;
  snapshotInto(s);
  return s;
}

void Launcher::snapshotInto(Snapshot& s) const {
  std::lock_guard lock(mu);
  s.phase = phase;
  // Every change of the texts moves the counter, so equal counters mean equal texts; assigning
  // keeps the record's storage.
  if (s.texts != texts || s.status.empty()) {
    s.status = status;
    s.neutral = neutral;
    s.problem = problem;
    s.details = details;
    s.notes = notes;
    s.offered = offered;
    s.texts = texts;
  }
  s.step = step;
  s.kind = kind;
  s.done = done;
  s.total = total;
  s.work = work;
  s.report = report;
  s.phaseAt = phaseAt;
  s.afterRepair = !repairNote.empty();
  s.lastByteAt = lastByteAt;
}

}  // namespace kestrel::launcher
