// The list's mirrors, expiry and rollout: their checks, reading and writing.
#include <gtest/gtest.h>

#include "shared/updates/updates.hpp"

namespace kestrel::updates {
namespace {

using namespace std::chrono;

// The smallest manifest that passes Check, with a version, a release instant and one client file,
// so each test changes only the members it is about.
Manifest Base() {
  Manifest m;
  m.Version = "1.3.0";
  m.Released = sys_days{year{2026} / 12 / 1} + hours{10};
  m.Client["linux-amd64"] = File{"1.3.0/client", 10, std::string(64, 'a')};
  return m;
}

// Each case puts its mirrors on a fresh Base and compares Check's message, where "" means
// accepted. Plain http passes only for local addresses, and an upper-case "HTTPS" scheme is
// refused. Duplicates are compared after case, port and final-slash folding, and the error names
// the later of the two entries.
TEST(Mirrors, Rules) {
  struct {
    std::vector<std::string> mirrors;
    const char* want;  // "" when accepted
  } cases[] = {
      {{}, ""},
      {{"https://a.example/files", "https://b.example/files/", "http://127.0.0.1:8080/x/",
        "http://localhost/", "http://[::1]:81/"},
       ""},
      {{"http://a.example/"}, R"(updates: mirror "http://a.example/" must be https)"},
      {{"HTTPS://a.example/"}, R"(updates: mirror "HTTPS://a.example/" must be https)"},
      {{"ftp://a.example/"}, R"(updates: mirror "ftp://a.example/" must be https)"},
      {{"a.example/files"}, R"(updates: mirror "a.example/files" must be https)"},
      {{""}, R"(updates: mirror "" must be https)"},
      {{"https://user:pw@a.example/"},
       R"(updates: mirror "https://user:pw@a.example/" carries user information)"},
      {{"http://me@localhost/"},
       R"(updates: mirror "http://me@localhost/" carries user information)"},
      {{"https:///files/"}, R"(updates: mirror "https:///files/" has no host)"},
      {{"https://a.example/?k=1"},
       R"(updates: mirror "https://a.example/?k=1" has a query or fragment)"},
      {{"https://a.example/ x"},
       R"(updates: mirror "https://a.example/ x" has a space or control character)"},
      // Duplicates, also when written differently: scheme and host case, a final slash.
      {{"https://a.example/f", "https://b.example/", "https://A.Example/f/"},
       R"(updates: mirror "https://A.Example/f/" is listed twice)"},
      // Paths keep their case: these are two mirrors.
      {{"https://a.example/F/", "https://a.example/f/"}, ""},
      // The scheme's default port, given or not, names the same place; so does an empty port.
      {{"https://a.example/", "https://a.example:443/"},
       R"(updates: mirror "https://a.example:443/" is listed twice)"},
      {{"https://a.example:443/f", "https://A.EXAMPLE/f/"},
       R"(updates: mirror "https://A.EXAMPLE/f/" is listed twice)"},
      {{"https://a.example:/", "https://a.example/"},
       R"(updates: mirror "https://a.example/" is listed twice)"},
      {{"https://a.example:00443/", "https://a.example/"},
       R"(updates: mirror "https://a.example/" is listed twice)"},
      {{"http://127.0.0.1:80/x", "http://127.0.0.1/x/"},
       R"(updates: mirror "http://127.0.0.1/x/" is listed twice)"},
      {{"http://[::1]/", "http://[::1]:80/"},
       R"(updates: mirror "http://[::1]:80/" is listed twice)"},
      {{"https://a.example:8443/", "https://a.example:08443/"},
       R"(updates: mirror "https://a.example:08443/" is listed twice)"},
      // Another port is another server, and 80 is not https's own.
      {{"https://a.example/", "https://a.example:8443/", "https://a.example:80/"}, ""},
      {{"http://[::1]:443/", "http://[::1]/"}, ""},
  };
  for (const auto& c : cases) {
    Manifest m = Base();
    m.Mirrors = c.mirrors;
    // The last mirror is printed on failure because a duplicate is always reported on the later
    // entry.
    EXPECT_EQ(m.Check().message(), c.want) << (c.mirrors.empty() ? "" : c.mirrors.back());
  }
  Manifest many = Base();
  for (int i = 0; i < 8; ++i) many.Mirrors.push_back(Sprintf("https://m%d.example/", i));
  EXPECT_FALSE(many.Check());
  many.Mirrors.push_back("https://m8.example/");
  // Eight mirrors pass and a ninth is refused, so the limit is eight.
  EXPECT_EQ(many.Check().message(), "updates: 9 mirrors; at most 8");
  EXPECT_EQ(MirrorBase("https://a.example/f"), "https://a.example/f/");
  // MirrorBase adds one final slash only when it is missing, so applying it twice changes nothing.
  EXPECT_EQ(MirrorBase("https://a.example/f/"), "https://a.example/f/");
}

// Rollout passes at 1, 20 and 100, and fails at 0, 101 and -5: it must be a percentage from 1 to
// 100.
TEST(ExpiresAndRollout, Rules) {
  Manifest m = Base();
  m.Expires = m.Released + days{30};
  m.Rollout = 20;
  EXPECT_FALSE(m.Check());
  m.Rollout = 100;
  EXPECT_FALSE(m.Check());
  m.Rollout = 1;
  EXPECT_FALSE(m.Check());
  for (int bad : {0, 101, -5}) {
    m.Rollout = bad;
    EXPECT_EQ(m.Check().message(),
              Sprintf("updates: rollout %d isn't a percentage from 1 to 100", bad));
  }
  // Rollout is cleared so that only the expiry error can show. An expiry equal to the release, or
  // one second before it, fails, so Expires must come strictly after Released.
  m.Rollout.reset();
  for (auto e : {m.Released, m.Released - seconds{1}}) {
    m.Expires = e;
    EXPECT_EQ(m.Check().message(), "updates: the list expires (" + FormatTime(e) +
                                       ") before it is released (2026-12-01T10:00:00Z)");
  }
}

// CheckFresh compares now >= Expires: no Expires never expires, one microsecond before it is
// fresh, and the instant itself or any later time fails.
TEST(ExpiresAndRollout, FreshByTheClock) {
  Manifest m = Base();
  Time now = m.Released + days{1};
  EXPECT_FALSE(CheckFresh(m, now));  // no expiry: always fresh
  m.Expires = sys_days{year{2027} / 1 / 1};
  EXPECT_FALSE(CheckFresh(m, *m.Expires - microseconds{1}));
  for (Time t : {*m.Expires, *m.Expires + days{400}}) {
    EXPECT_EQ(CheckFresh(m, t).message(),
              "updates: the release list expired on 2027-01-01T00:00:00Z");
  }
}

TEST(ExpiresAndRollout, ReadAndWrite) {
  Manifest m = Base();
  m.Mirrors = {"https://a.example/", "https://b.example/"};
  m.Expires = sys_days{year{2027} / 1 / 1};
  m.Rollout = 20;
  std::string json = ManifestJSON(m);
  EXPECT_NE(json.find(R"("expires": "2027-01-01T00:00:00Z")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("rollout": 20)"), std::string::npos) << json;
  auto back = ReadManifest(json);
  ASSERT_TRUE(back) << back.error().message();
  // Writing and then reading back gives an equal Manifest, mirrors, expiry and rollout included.
  EXPECT_EQ(*back, m);
  // Absent members stay out of the JSON, so older launchers read the same list.
  std::string plain = ManifestJSON(Base());
  for (const char* name : {"mirrors", "expires", "rollout"})
    EXPECT_EQ(plain.find(name), std::string::npos) << name;

  struct {
    const char* json;
    const char* want;
  } errors[] = {
      {R"({"expires": "tomorrow"})", R"(json: expires: "tomorrow" isn't an RFC 3339 date-time)"},
      {R"({"expires": 5})", "json: expires: want an RFC 3339 date-time text, got number"},
      {R"({"rollout": 50.5})", "json: rollout: number 50.5 isn't a 64-bit integer"},
      {R"({"rollout": "50"})", "json: rollout: want an integer, got string"},
      {R"({"rollout": 99999999999})", "json: rollout: number 99999999999 is out of range"},
      {R"({"mirrors": "https://a.example/"})", "json: mirrors: want an array, got string"},
      {R"({"mirrors": [1]})", "json: mirrors[0]: want a string, got number"},
  };
  // Reading checks only types and ranges: 50.5 is not an integer, "50" is a string, and
  // 99999999999 does not fit rollout's type. Errors are named by member path, such as
  // "mirrors[0]".
  for (const auto& c : errors) {
    auto r = ReadManifest(c.json);
    ASSERT_FALSE(r) << c.json;
    EXPECT_EQ(r.error().message(), c.want) << c.json;
  }
  // A rollout of 0 reads (it is present) and then fails the check.
  auto zero = ReadManifest(R"({"rollout": 0})");
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->Rollout, 0);
}

}  // namespace
}  // namespace kestrel::updates
