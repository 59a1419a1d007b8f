// kestrel-democlient: a stand-in game client for the demo and end-to-end tests. It shows which
// game server the launcher handed it and says hello.
#include <cstdio>
#include <cstdlib>

int main() {
  const char* server = std::getenv("SERVER_ADDR");
  if (server) {
    std::printf("SERVER_ADDR=%s\n", server);
  } else {
    std::printf("SERVER_ADDR was not given\n");
  }
  std::printf("Hello from the Kestrelmark demo client. Have a good game!\n");
  return 0;
}
