// bench_rollout: the share of 10,000 random installation ids that a release rolling out to 10, 50
// and 90 % reaches, and how installations spread over 2, 3 and 8 mirrors. Ids are made the way
// the updater makes them (16 random bytes as hexadecimal).
#include <openssl/rand.h>

#include <cstdio>
#include <string>
#include <vector>

#include "client/updater/updater.hpp"

int main() {
  using namespace kestrel;
  constexpr int kIds = 10000;
  std::vector<std::string> ids;
  for (int i = 0; i < kIds; ++i) {
    unsigned char b[16];
    if (RAND_bytes(b, sizeof b) != 1) return 1;
    std::string id;
    for (unsigned char c : b) id += Sprintf("%02x", c);
    ids.push_back(id);
  }
  std::printf("rollout over %d random installation ids (release 1.3.0):\n", kIds);
  for (int rollout : {1, 10, 20, 50, 90, 100}) {
    int in = 0;
    for (const auto& id : ids) in += updater::RolloutBucket(id, "1.3.0") < rollout;
    std::printf("rollout %3d %%: %5.2f %% of installations get it, %5.2f %% held back\n", rollout,
                100.0 * in / kIds, 100.0 * (kIds - in) / kIds);
  }
  for (std::size_t mirrors : {2, 3, 8}) {
    std::vector<int> starts(mirrors);
    for (const auto& id : ids) starts[updater::MirrorStart(id, mirrors)]++;
    std::printf("first mirror of %zu:", mirrors);
    for (int s : starts) std::printf(" %5.2f %%", 100.0 * s / kIds);
    std::printf("\n");
  }
  return 0;
}
