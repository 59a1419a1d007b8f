// A stand-in for a faulty launcher in the hand-over tests: it notes how it was started, as a
// launcher's log would, and ends before any window could show a frame: with the exit status
// KESTREL_TEST_CRASH_STATUS names, or by a signal when that is unset.
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (const char* home = std::getenv("HOME")) {
    std::string path = std::string(home) + "/crashed-launcher.log";
    if (std::FILE* f = std::fopen(path.c_str(), "a")) {
      const char* mark = std::getenv("KESTREL_LAUNCHER_HANDED_OVER");
      std::fprintf(f, "started by %s with", mark ? mark : "nobody");
      for (int i = 1; i < argc; i++) std::fprintf(f, " %s", argv[i]);
      std::fprintf(f, "\n");
      std::fclose(f);
    }
  }
  if (const char* status = std::getenv("KESTREL_TEST_CRASH_STATUS")) return std::atoi(status);
  std::abort();
}
