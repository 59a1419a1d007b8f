// A stand-in for a faulty launcher in the hand-over tests: it notes how it was started, as a
// launcher's log would, and ends by a signal before any window could show a frame.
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
  std::abort();
}
