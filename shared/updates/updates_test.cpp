// The release list's rules, versions, IsLocal, times and the lenient JSON reading.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shared/updates/updates.hpp"

namespace kestrel::updates {
namespace {

using namespace std::chrono;

const std::string kDigest = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

File F(std::string path, std::int64_t size = 10, std::string digest = kDigest) {
  return File{std::move(path), size, std::move(digest)};
}

Manifest Valid() {
  Manifest m;
  m.Version = "1.0";
  m.Released = sys_days{year{2026} / 12 / 1} + hours{10};
  m.Client["darwin-amd64"] = F("1.0/client");
  return m;
}

std::string CheckMessage(const Manifest& m) {
  return m.Check().message();
}

TEST(ValidVersion, Table) {
  struct {
    const char* v;
    bool ok;
  } cases[] = {
      {"1", true},     {"1.2.3.4", true},    {"007.1", true},    {"123456.0", true},
      {"0", true},     {"1.2.3.4.5", false}, {"1234567", false}, {"1.1234567", false},
      {"", false},     {"v1.2", false},      {"1..2", false},    {"1.", false},
      {".1", false},   {"1.2\n", false},     {" 1.2", false},    {"1.2 ", false},
      {"1.-2", false}, {"+1", false},        {"1a", false},      {"١", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ValidVersion(c.v), c.ok) << Quote(c.v);
}

TEST(ValidFileNameAndDigest, Table) {
  EXPECT_TRUE(ValidFileName("client"));
  EXPECT_TRUE(ValidFileName("0a._-"));
  EXPECT_TRUE(ValidFileName(std::string(64, 'a')));
  EXPECT_FALSE(ValidFileName(std::string(65, 'a')));
  EXPECT_FALSE(ValidFileName(""));
  EXPECT_FALSE(ValidFileName(".hidden"));
  EXPECT_FALSE(ValidFileName("-x"));
  EXPECT_FALSE(ValidFileName("a/b"));
  EXPECT_FALSE(ValidFileName("a b"));
  EXPECT_TRUE(ValidDigest(kDigest));
  EXPECT_FALSE(ValidDigest(kDigest.substr(1)));
  EXPECT_FALSE(ValidDigest(kDigest + "0"));
  std::string upper = kDigest;
  for (char& c : upper) c = static_cast<char>(toupper(c));
  EXPECT_FALSE(ValidDigest(upper));
}

TEST(Newer, Table) {
  struct {
    const char *a, *b;
    bool newer;
  } cases[] = {
      {"1.10", "1.9", true},
      {"1.9", "1.10", false},
      {"2", "", true},
      {"", "", false},
      {"", "1", false},
      {"1.2", "1.2.0", false},
      {"1.2.0", "1.2", false},
      {"1.2.1", "1.2", true},
      {"1.2", "1.2.1", false},
      {"007", "7", false},
      {"8", "007", true},
      {"1.0.0.1", "1", true},
      {"x", "0", false},
      {"1", "x", true},
      {"1.x", "1.0", false},
      {"+2", "1", true},
      {"-1", "0", false},
      {"0", "-1", true},
      {"99999999999999999999", "1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Newer(c.a, c.b), c.newer) << c.a << " vs " << c.b;
}

// Newer sorts and compares texts that are not versions too (a damaged state file, a launcher
// built without a version): it must stay a strict order for them, or "highest" and the floor
// could go round in circles.
TEST(Newer, StrictOrderForAnyText) {
  const std::vector<std::string> texts = {
      "",       "-1",     "0",   "1",      "1.0",
      "1.2",    "1.10",   "x",   "1.x",    "+2",
      ".",      "..",     "1..", "-0.1.a", "99999999999999999999",
      "2.0.36", "2.0.35", " 1",  "\n"};
  for (const auto& a : texts) {
    EXPECT_FALSE(Newer(a, a)) << Quote(a);
    for (const auto& b : texts) {
      EXPECT_FALSE(Newer(a, b) && Newer(b, a)) << Quote(a) << " and " << Quote(b);
      for (const auto& c : texts) {
        EXPECT_FALSE(Newer(a, b) && Newer(b, c) && !Newer(a, c))
            << Quote(a) << " > " << Quote(b) << " > " << Quote(c);
        // Equivalence (neither newer) carries over as well.
        EXPECT_FALSE(!Newer(a, b) && !Newer(b, a) && Newer(b, c) && !Newer(a, c))
            << Quote(a) << " ~ " << Quote(b) << " < " << Quote(c);
      }
    }
  }
  EXPECT_TRUE(Newer("-1", ""));
  EXPECT_FALSE(Newer("", "-1"));
}

TEST(IsLocal, Table) {
  struct {
    const char* address;
    bool local;
  } cases[] = {
      {"ws://localhost:8080/", true},
      {"ws://localhost:8080", true},
      {"http://127.0.0.1/", true},
      {"ws://[::1]:9000/path", true},
      {"ws://[::1]/", true},
      {"wss://LOCALHOST", true},
      {"ws://LocalHost:1/x?y#z", true},
      {"http://127.8.9.10:80", true},
      {"http://[::ffff:127.0.0.1]:80/", true},
      {"http://[::ffff:7f00:1]/", true},
      {"http://[0:0:0:0:0:0:0:1]/", true},
      {"http://localhost:/", true},
      {"ws://localho\u017ft/", true},  // U+017F (long s) folds with "s"
      {"ws://example.com/", false},
      {"WSS://play.example/", false},
      {"ws://user@localhost/", false},
      {"ws://user:pw@localhost/", false},
      {"ws://@localhost/", false},
      {"", false},
      {"localhost", false},
      {"localhost:8080", false},  // opaque: scheme "localhost"
      {"ws:localhost", false},
      {"ws:/localhost", false},
      {"//localhost/", false},  // no scheme
      {"://localhost/", false},
      {"ws://127.0.0.01/", false},  // leading zero
      {"ws://127.1/", false},
      {"ws://0177.0.0.1/", false},
      {"ws://128.0.0.1/", false},
      {"ws://[::2]/", false},
      {"ws://[::1%25lo0]/", false},    // zone
      {"ws://[::127.0.0.1]/", false},  // IPv4-compatible, not mapped
      {"ws://::1/", false},
      {"ws://[::1/", false},
      {"ws://[::1]x/", false},
      {"ws://localhost:port/", false},
      {"ws://localhost/%zz", false},
      {"ws://localhost/#%zz", false},
      {"ws://local%68ost/", false},
      {"ws://localhost\x01/", false},
      {"ws://localhost.example/", false},
      {"ws://localhost./", false},
      {"ws://0.0.0.0/", false},
      {"ws://[fe80::1]/", false},
      // Brackets hold an IPv6 literal only.
      {"ws://[localhost]/", false},
      {"ws://[127.0.0.1]:80/", false},
      {"ws://[]/", false},
      {"ws://[::1]:80x/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsLocal(c.address), c.local) << Quote(c.address);
}

TEST(FileCheck, Table) {
  struct {
    File file;
    std::string want;  // empty: valid
  } cases[] = {
      {F("1.0/client"), ""},
      {F("1.0/client.pck"), ""},
      {F("1.0.0/client"), R"(file "1.0.0/client" isn't a file of release 1.0)"},
      {F("1.0/sub/client"), R"(file "1.0/sub/client" isn't a file of release 1.0)"},
      {F("1.0/.hidden"), R"(file "1.0/.hidden" isn't a file of release 1.0)"},
      {F("1.0/a..b"), R"(file "1.0/a..b" isn't a file of release 1.0)"},
      {F("1.0/"), R"(file "1.0/" isn't a file of release 1.0)"},
      {F("client"), R"(file "client" isn't a file of release 1.0)"},
      {F(""), R"(file "" isn't a file of release 1.0)"},
      {F("1.0/" + std::string(65, 'a')),
       "file \"1.0/" + std::string(65, 'a') + "\" isn't a file of release 1.0"},
      {F("1.0/client", 0), R"(file "1.0/client" is 0 bytes)"},
      {F("1.0/client", -5), R"(file "1.0/client" is -5 bytes)"},
      {F("1.0/client", 268435457), R"(file "1.0/client" is 268435457 bytes)"},
      {F("1.0/client", 1), ""},
      {F("1.0/client", 268435456), ""},
      {F("1.0/client", 10, "9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08"),
       R"(file "1.0/client" has no SHA-256)"},
      {F("1.0/client", 10, ""), R"(file "1.0/client" has no SHA-256)"},
      // The rules apply in order: path, then size, then digest.
      {F("2.0/client", 0, ""), R"(file "2.0/client" isn't a file of release 1.0)"},
      {F("1.0/client", 0, ""), R"(file "1.0/client" is 0 bytes)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.file.check("1.0").message(), c.want) << c.file.File;
}

TEST(ManifestCheck, Rules) {
  struct Case {
    const char* name;
    std::function<void(Manifest&)> change;
    std::string want;  // empty: valid
  } cases[] = {
      {"valid", [](Manifest&) {}, ""},
      {"bad version", [](Manifest& m) { m.Version = "1.0.x"; },
       R"(updates: version "1.0.x" isn't a release version)"},
      {"empty version", [](Manifest& m) { m.Version = ""; },
       R"(updates: version "" isn't a release version)"},
      {"no release time", [](Manifest& m) { m.Released = ZeroTime; }, "updates: no release time"},
      {"wss server", [](Manifest& m) { m.Server = "wss://play.example/"; }, ""},
      {"empty server", [](Manifest& m) { m.Server = ""; }, ""},
      {"ws localhost with port", [](Manifest& m) { m.Server = "ws://localhost:8080/"; }, ""},
      {"http 127.0.0.1", [](Manifest& m) { m.Server = "http://127.0.0.1/"; }, ""},
      {"ws IPv6 loopback", [](Manifest& m) { m.Server = "ws://[::1]:9000"; }, ""},
      {"ws non-local", [](Manifest& m) { m.Server = "ws://play.example/"; },
       R"(updates: server "ws://play.example/" must be wss://)"},
      {"WSS capitals", [](Manifest& m) { m.Server = "WSS://play.example/"; },
       R"(updates: server "WSS://play.example/" must be wss://)"},
      {"ws localhost with user", [](Manifest& m) { m.Server = "ws://me@localhost/"; },
       R"(updates: server "ws://me@localhost/" must be wss://)"},
      {"server with line breaks",
       [](Manifest& m) { m.Server = "wss://evil.example/\nLD_PRELOAD=/tmp/x.so\nFOO=1"; },
       R"(updates: server "wss://evil.example/\nLD_PRELOAD=/tmp/x.so\nFOO=1" holds a character )"
       R"(an address can't hold)"},
      {"server with a space", [](Manifest& m) { m.Server = "wss://play.example/ a"; },
       R"(updates: server "wss://play.example/ a" holds a character an address can't hold)"},
      {"server with a tab and DEL", [](Manifest& m) { m.Server = "wss://a\t\x7f/"; },
       R"(updates: server "wss://a\t\x7f/" holds a character an address can't hold)"},
      {"server with a carriage return", [](Manifest& m) { m.Server = "ws://localhost/\r"; },
       R"(updates: server "ws://localhost/\r" holds a character an address can't hold)"},
      {"server with a byte above ASCII", [](Manifest& m) { m.Server = "wss://pl\xc3\xa4y/"; },
       "updates: server \"wss://pl\xc3\xa4y/\" holds a character an address can't hold"},
      {"server with quote and backslash", [](Manifest& m) { m.Server = "wss://a\"\\b/"; },
       R"(updates: server "wss://a\"\\b/" holds a character an address can't hold)"},
      {"server with a NUL", [](Manifest& m) { m.Server = std::string("wss://a/\0b", 10); },
       R"(updates: server "wss://a/\x00b" holds a character an address can't hold)"},
      {"server with every URL mark",
       [](Manifest& m) { m.Server = "wss://u.example:443/a-b._~?q=1&r=[2]#f!$'()*+,;%20@"; }, ""},
      {"no client files", [](Manifest& m) { m.Client.clear(); }, "updates: no client files"},
      {"bad client entry", [](Manifest& m) { m.Client["linux-amd64"] = F("1.0/client", 0); },
       R"(updates: client linux-amd64: file "1.0/client" is 0 bytes)"},
      {"only 2.5D client",
       [](Manifest& m) {
         m.Client.clear();
         m.Client25D = Client25D{{{"darwin-amd64", F("1.0/engine")}}, F("1.0/client.pck")};
       },
       ""},
      {"2.5D client without engines",
       [](Manifest& m) {
         m.Client25D = Client25D{{}, F("1.0/client.pck")};
       },
       "updates: a 2.5D client with no engine files"},
      {"2.5D engine faulty",
       [](Manifest& m) {
         m.Client25D = Client25D{{{"darwin-amd64", F("1.0/engine", 10, "x")}}, F("1.0/client.pck")};
       },
       R"(updates: 2.5D client darwin-amd64: file "1.0/engine" has no SHA-256)"},
      {"2.5D pack faulty",
       [](Manifest& m) {
         m.Client25D = Client25D{{{"darwin-amd64", F("1.0/engine")}}, F("0.9/client.pck")};
       },
       R"(updates: 2.5D client's pack: file "0.9/client.pck" isn't a file of release 1.0)"},
      {"2.5D pack missing",
       [](Manifest& m) {
         m.Client25D = Client25D{{{"darwin-amd64", F("1.0/engine")}}, File{}};
       },
       R"(updates: 2.5D client's pack: file "" isn't a file of release 1.0)"},
      {"launcher valid",
       [](Manifest& m) {
         m.Launcher = Launcher{"0.3", {{"darwin-amd64", F("1.0/launcher")}}};
       },
       ""},
      {"launcher without files",
       [](Manifest& m) {
         m.Launcher = Launcher{"0.3", {}};
       },
       ""},
      {"launcher bad version",
       [](Manifest& m) {
         m.Launcher = Launcher{"0.3-beta", {{"darwin-amd64", F("1.0/launcher")}}};
       },
       R"(updates: launcher version "0.3-beta")"},
      {"launcher files under launcher's version",
       [](Manifest& m) {
         m.Launcher = Launcher{"0.3", {{"darwin-amd64", F("0.3/launcher")}}};
       },
       R"(updates: launcher darwin-amd64: file "0.3/launcher" isn't a file of release 1.0)"},
      // Order of the rules.
      {"version before time",
       [](Manifest& m) {
         m.Version = "x";
         m.Released = ZeroTime;
       },
       R"(updates: version "x" isn't a release version)"},
      {"time before server",
       [](Manifest& m) {
         m.Released = ZeroTime;
         m.Server = "ws://a/";
       },
       "updates: no release time"},
      {"server before client files",
       [](Manifest& m) {
         m.Server = "ws://a/";
         m.Client.clear();
       },
       R"(updates: server "ws://a/" must be wss://)"},
      {"client before 2.5D",
       [](Manifest& m) {
         m.Client["darwin-amd64"].Size = 0;
         m.Client25D = Client25D{{}, File{}};
       },
       R"(updates: client darwin-amd64: file "1.0/client" is 0 bytes)"},
      {"2.5D before launcher",
       [](Manifest& m) {
         m.Client25D = Client25D{{}, File{}};
         m.Launcher = Launcher{"bad", {}};
       },
       "updates: a 2.5D client with no engine files"},
      {"notes", [](Manifest& m) { m.Notes = "New harbour.\nSails \xe2\x9b\xb5 are faster."; }, ""},
      {"notes of 2000 four-byte characters",
       [](Manifest& m) {
         m.Notes.clear();
         for (int i = 0; i < 2000; ++i) m.Notes += "\xf0\x9f\x90\xa6";
       },
       ""},
      {"notes too long", [](Manifest& m) { m.Notes = std::string(2001, 'x'); },
       "updates: the notes are 2001 characters; at most 2000"},
      {"notes with a stray byte", [](Manifest& m) { m.Notes = "caf\xe9"; },
       "updates: the notes aren't valid UTF-8"},
      {"notes cut inside a character", [](Manifest& m) { m.Notes = "\xe2\x9b"; },
       "updates: the notes aren't valid UTF-8"},
      {"notes with an overlong form", [](Manifest& m) { m.Notes = "\xc0\xaf"; },
       "updates: the notes aren't valid UTF-8"},
      {"notes with a surrogate", [](Manifest& m) { m.Notes = "\xed\xa0\x80"; },
       "updates: the notes aren't valid UTF-8"},
      {"launcher before notes",
       [](Manifest& m) {
         m.Launcher = Launcher{"bad", {}};
         m.Notes = "\xff";
       },
       R"(updates: launcher version "bad")"},
  };
  for (const auto& c : cases) {
    Manifest m = Valid();
    c.change(m);
    Manifest before = m;
    EXPECT_EQ(CheckMessage(m), c.want) << c.name;
    EXPECT_EQ(m, before) << c.name;
  }
}

TEST(ManifestCheck, WrappedErrorKeepsCause) {
  Manifest m = Valid();
  m.Client["darwin-amd64"].Size = 0;
  Error e = m.Check();
  ASSERT_TRUE(e);
  EXPECT_EQ(e.cause().message(), R"(file "1.0/client" is 0 bytes)");
}

TEST(Time, ParseAndFormat) {
  struct {
    const char* text;
    bool ok;
    const char* utc;  // FormatTime of the result
  } cases[] = {
      {"2026-12-01T10:00:00Z", true, "2026-12-01T10:00:00Z"},
      {"2026-12-01T10:00:00.5Z", true, "2026-12-01T10:00:00.5Z"},
      {"2026-12-01T10:00:00.123456789Z", true, "2026-12-01T10:00:00.123456Z"},
      {"2026-12-01T10:00:00+02:00", true, "2026-12-01T08:00:00Z"},
      {"2026-12-01T00:30:00-01:00", true, "2026-12-01T01:30:00Z"},
      {"2024-02-29T00:00:00Z", true, "2024-02-29T00:00:00Z"},
      {"0001-01-01T00:00:00Z", true, "0001-01-01T00:00:00Z"},
      {"2025-02-29T00:00:00Z", false, ""},
      {"2026-13-01T00:00:00Z", false, ""},
      {"2026-12-01T24:00:00Z", false, ""},
      {"2026-12-01T10:60:00Z", false, ""},
      {"2026-12-01T10:00:60Z", false, ""},
      {"2026-12-01t10:00:00Z", true, "2026-12-01T10:00:00Z"},  // RFC 3339 5.6
      {"2026-12-01 10:00:00Z", false, ""},
      {"2026-12-01T10:00:00z", true, "2026-12-01T10:00:00Z"},
      {"2026-12-01T10:00:00.25-00:30", true, "2026-12-01T10:30:00.25Z"},
      {"2026-12-31T23:59:60Z", false, ""},  // leap second
      {"2026-12-01x10:00:00Z", false, ""},
      {"2026-12-01T10:00:00+02:60", false, ""},
      {"2026-12-01T10:00:00+02", false, ""},
      {"2026-12-01T10:00:00", false, ""},
      {"2026-12-01T10:00Z", false, ""},
      {"2026-12-01", false, ""},
      {"2026-12-01T10:00:00.Z", false, ""},
      {"2026-12-01T10:00:00+0200", false, ""},
      {"2026-12-01T10:00:00+24:00", false, ""},
      {"2026-12-01T10:00:00Z ", false, ""},
      {"26-12-01T10:00:00Z", false, ""},
      {"", false, ""},
      {"0000-01-01T00:00:00Z", true, "0000-01-01T00:00:00Z"},
      {"0000-01-01T01:15:01+01:00", true, "0000-01-01T00:15:01Z"},
      {"9999-12-31T23:59:59.999999Z", true, "9999-12-31T23:59:59.999999Z"},
      {"0001-01-01T00:15:01+01:00", true, "0000-12-31T23:15:01Z"},
      {"1969-12-31T23:59:59.5-00:30", true, "1970-01-01T00:29:59.5Z"},
  };
  for (const auto& c : cases) {
    auto t = ParseTime(c.text);
    ASSERT_EQ(t.has_value(), c.ok) << c.text;
    if (t) {
      EXPECT_EQ(FormatTime(*t), c.utc) << c.text;
      // Whatever is accepted comes back as the same time from what FormatTime writes.
      auto again = ParseTime(FormatTime(*t));
      ASSERT_TRUE(again) << c.text;
      EXPECT_EQ(*again, *t) << c.text;
    } else {
      EXPECT_EQ(t.error().message(), Quote(c.text) + " isn't an RFC 3339 date-time");
    }
  }
  // Offsets that carry the time past either end of the four-digit years in UTC.
  for (const char* text : {"0000-01-01T00:15:01+01:00", "9999-12-31T23:30:00-01:00"}) {
    auto t = ParseTime(text);
    ASSERT_FALSE(t) << text;
    EXPECT_EQ(t.error().message(), Quote(text) + " is out of range (years 0000 to 9999 in UTC)");
  }
  EXPECT_EQ(*ParseTime("0001-01-01T00:00:00Z"), ZeroTime);
}

// --- Reading ---

constexpr const char* kList = R"({
  "version": "1.2.0",
  "released": "2026-12-01T10:00:00Z",
  "server": "wss://play.example/",
  "client": {
    "darwin-amd64": {"file": "1.2.0/client-darwin-amd64", "size": 5, "sha256": "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"}
  },
  "launcher": {"version": "0.3", "files": {}},
  "client25d": {
    "files": {"darwin-amd64": {"file": "1.2.0/engine", "size": 7, "sha256": "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"}},
    "pack": {"file": "1.2.0/client.pck", "size": 9, "sha256": "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"}
  }
})";

TEST(ReadManifest, AllMembers) {
  auto m = ReadManifest(kList);
  ASSERT_TRUE(m) << m.error().message();
  EXPECT_EQ(m->Version, "1.2.0");
  EXPECT_EQ(FormatTime(m->Released), "2026-12-01T10:00:00Z");
  EXPECT_EQ(m->Server, "wss://play.example/");
  ASSERT_EQ(m->Client.size(), 1u);
  EXPECT_EQ(m->Client.at("darwin-amd64"), F("1.2.0/client-darwin-amd64", 5));
  ASSERT_TRUE(m->Launcher);
  EXPECT_EQ(m->Launcher->Version, "0.3");
  EXPECT_TRUE(m->Launcher->Files.empty());
  ASSERT_TRUE(m->Client25D);
  EXPECT_EQ(m->Client25D->Files.at("darwin-amd64"), F("1.2.0/engine", 7));
  EXPECT_EQ(m->Client25D->Pack, F("1.2.0/client.pck", 9));
  EXPECT_FALSE(m->Check());
}

TEST(ReadManifest, RoundTrip) {
  auto m = ReadManifest(kList);
  ASSERT_TRUE(m);
  std::string json = ManifestJSON(*m);
  auto again = ReadManifest(json);
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_EQ(*again, *m);
  // Members in the record's order; absent ones left out.
  EXPECT_LT(json.find("\"version\""), json.find("\"released\""));
  EXPECT_LT(json.find("\"released\""), json.find("\"server\""));
  EXPECT_LT(json.find("\"server\""), json.find("\"client\""));
  EXPECT_LT(json.find("\"client\""), json.find("\"launcher\""));
  EXPECT_LT(json.find("\"launcher\""), json.find("\"client25d\""));
  // Notes come last, and only when there are some.
  Manifest noted = *m;
  noted.Notes = "Line one.\n\"Quoted\" \xe2\x9b\xb5";
  std::string withNotes = ManifestJSON(noted);
  EXPECT_LT(withNotes.find("\"client25d\""), withNotes.find("\"notes\""));
  EXPECT_EQ(*ReadManifest(withNotes), noted);
  EXPECT_EQ(json.find("notes"), std::string::npos);
  std::string small = ManifestJSON(Valid());
  EXPECT_EQ(small.find("server"), std::string::npos);
  EXPECT_EQ(small.find("launcher"), std::string::npos);
  EXPECT_EQ(small.find("client25d"), std::string::npos);
  EXPECT_EQ(small.back(), '\n');
  EXPECT_EQ(*ReadManifest(small), Valid());
}

TEST(ReadManifest, CaseInsensitiveNamesAndUnknownMembers) {
  auto m =
      ReadManifest(R"({"VERSION": "1.0", "Released": "2026-12-01T10:00:00Z", "extra": [1, {"x": 2}],
    "ClIeNt": {"darwin-amd64": {"FILE": "1.0/client", "Size": 10, "SHA256": ")" +
                   kDigest + R"(", "mode": 7}},
    "Client25d": {"Files": {}, "PACK": {"file": "1.0/p"}}})");
  ASSERT_TRUE(m) << m.error().message();
  Manifest want = Valid();
  want.Client25D = Client25D{{}, File{"1.0/p", 0, ""}};
  EXPECT_EQ(*m, want);
  // Table keys are not folded: platform keys stay as written.
  auto p = ReadManifest(R"({"client": {"Darwin-AMD64": {}}})");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Client.count("Darwin-AMD64"), 1u);
  // Unicode letters that fold onto ASCII match too: the Kelvin sign for "k".
  auto k = ReadManifest("{\"client25d\": {\"pac\u212a\": {\"file\": \"1.0/p\"}}}");
  ASSERT_TRUE(k);
  EXPECT_EQ(k->Client25D->Pack.File, "1.0/p");
}

TEST(ReadManifest, LaterMembersWinAndNullLeavesUnset) {
  auto m = ReadManifest(R"({"version": "1", "Version": "2", "server": null, "released": null,
    "client": {"a": {"file": "x"}}, "CLIENT": {"b": null}, "launcher": {"version": "1"}, "Launcher": null})");
  ASSERT_TRUE(m) << m.error().message();
  EXPECT_EQ(m->Version, "2");
  EXPECT_EQ(m->Server, "");
  EXPECT_EQ(m->Released, ZeroTime);
  EXPECT_EQ(m->Client.size(), 2u);  // tables merge
  EXPECT_EQ(m->Client.at("b"), File{});
  EXPECT_FALSE(m->Launcher);  // null empties an optional section
  EXPECT_EQ(*ReadManifest("null"), Manifest{});
  EXPECT_EQ(*ReadManifest("{}"), Manifest{});
  EXPECT_EQ(ReadManifest("{}")->Check().message(),
            R"(updates: version "" isn't a release version)");
  EXPECT_EQ(ReadManifest(R"({"version": "1.0"})")->Check().message(), "updates: no release time");
}

TEST(ReadManifest, Errors) {
  struct {
    const char* json;
    const char* want;
  } cases[] = {
      {R"({"version": 1})", "json: version: want a string, got number"},
      {R"({"version": "1", "released": 5})",
       "json: released: want an RFC 3339 date-time text, got number"},
      {R"({"released": "2026-12-01"})",
       R"(json: released: "2026-12-01" isn't an RFC 3339 date-time)"},
      {R"({"client": []})", "json: client: want an object, got array"},
      {R"({"client": {"a": "x"}})", "json: client.a: want an object, got string"},
      {R"({"client": {"a": {"size": "10"}}})", "json: client.a.size: want an integer, got string"},
      {R"({"client": {"a": {"size": 1.5}}})",
       "json: client.a.size: number 1.5 isn't a 64-bit integer"},
      {R"({"client": {"a": {"size": 1e3}}})",
       "json: client.a.size: number 1000.0 isn't a 64-bit integer"},
      {R"({"client": {"a": {"size": 9223372036854775808}}})",
       "json: client.a.size: number 9223372036854775808 isn't a 64-bit integer"},
      {R"({"launcher": true})", "json: launcher: want an object, got bool"},
      {R"({"client25d": {"pack": []}})", "json: client25d.pack: want an object, got array"},
      {R"([])", "json: want an object, got array"},
      {R"("x")", "json: want an object, got string"},
  };
  for (const auto& c : cases) {
    auto m = ReadManifest(c.json);
    ASSERT_FALSE(m) << c.json;
    EXPECT_EQ(m.error().message(), c.want) << c.json;
  }
  // Syntax errors carry the parser's words after "json: ".
  using namespace std::string_literals;
  EXPECT_EQ(ReadManifest("{\"version\": \"1\"}\0{\"version\": \"2\"}"s).error().message(),
            "json: a NUL byte at offset 16");
  EXPECT_FALSE(ReadManifest("{\"version\": \"1\0\"}"s));
  for (const char* bad : {"", "{", "{\"version\": \"1\"} x", "{'a': 1}", "{\"a\": 1,}"}) {
    auto m = ReadManifest(bad);
    ASSERT_FALSE(m) << bad;
    EXPECT_TRUE(m.error().message().starts_with("json: ")) << m.error().message();
    EXPECT_EQ(m.error().message().find("[json.exception"), std::string::npos);
  }
  EXPECT_TRUE(ReadManifest(R"({"client": {"a": {"size": -0}}})"));
  EXPECT_EQ(
      ReadManifest(R"({"client": {"a": {"size": 9223372036854775807}}})")->Client.at("a").Size,
      INT64_MAX);
}

TEST(TrimSpace, AsciiAndUnicode) {
  EXPECT_EQ(TrimSpace(" \t\r\n\v\fa b\n"), "a b");
  EXPECT_EQ(TrimSpace("\u00a0\u3000x\u2028\u0085"), "x");
  EXPECT_EQ(TrimSpace(""), "");
  EXPECT_EQ(TrimSpace("  "), "");
}

}  // namespace
}  // namespace kestrel::updates

namespace kestrel::updates {
namespace {

const std::string kOther = "60303ae22b998861bce3b28f33eec1be758a213c86c93c076dbe9f558c11c752";

// The compressed copy and patches of a file: written only when present, read back with the
// lenient rules, and never a reason to refuse the list (the launcher skips a wrong one).
TEST(FileWays, RoundTripLenientReadingAndChecks) {
  Manifest m = Valid();
  File& f = m.Client["darwin-amd64"];
  std::string plain = ManifestJSON(m);
  EXPECT_EQ(plain.find("zst"), std::string::npos);
  EXPECT_EQ(plain.find("patches"), std::string::npos);
  f.Zst = Blob{"1.0/client.zst", 5, kOther};
  f.Patches[kOther] = Blob{"1.0/client.from-0.9.patch", 3, kOther};
  auto back = ReadManifest(ManifestJSON(m));
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, m);
  EXPECT_FALSE(m.Check());
  EXPECT_FALSE(f.checkWays("1.0"));

  auto lenient = ReadManifest(R"({"client": {"a": {"ZST": {"File": "1.0/z", "SIZE": 2},
    "Patches": {"k": {"file": "1.0/p"}}, "patches": {"K": null}}, "b": {"zst": null, "patches": null}}})");
  ASSERT_TRUE(lenient) << lenient.error().message();
  const File& a = lenient->Client.at("a");
  ASSERT_TRUE(a.Zst);
  EXPECT_EQ(a.Zst->File, "1.0/z");
  EXPECT_EQ(a.Zst->Size, 2);
  EXPECT_EQ(a.Patches.size(), 2u);  // tables merge; keys stay as written
  EXPECT_EQ(a.Patches.at("k").File, "1.0/p");
  EXPECT_FALSE(lenient->Client.at("b").Zst);
  for (auto [json, want] : std::initializer_list<std::pair<const char*, const char*>>{
           {R"({"client": {"a": {"zst": 1}}})", "json: client.a.zst: want an object, got number"},
           {R"({"client": {"a": {"patches": []}}})",
            "json: client.a.patches: want an object, got array"},
       }) {
    auto bad = ReadManifest(json);
    ASSERT_FALSE(bad) << json;
    EXPECT_EQ(bad.error().message(), want);
  }

  struct Case {
    const char* name;
    std::function<void(File&)> change;
    std::string want;
  } cases[] = {
      {"zst of another release", [](File& f) { f.Zst->File = "0.9/client.zst"; },
       R"(zst: file "0.9/client.zst" isn't a file of release 1.0)"},
      {"zst of no size", [](File& f) { f.Zst->Size = 0; },
       R"(zst: file "1.0/client.zst" is 0 bytes)"},
      {"zst without digest", [](File& f) { f.Zst->SHA256 = "x"; },
       R"(zst: file "1.0/client.zst" has no SHA-256)"},
      {"a key that is no digest", [](File& f) { f.Patches["../x"] = f.Patches.at(kOther); },
       R"(patch from "../x" isn't from a SHA-256)"},
      {"a patch from the file itself", [](File& f) { f.Patches[f.SHA256] = f.Patches.at(kOther); },
       R"(patch from ")" + kDigest + R"(" isn't from a SHA-256)"},
      {"a patch's path escapes", [](File& f) { f.Patches.at(kOther).File = "1.0/../x"; },
       R"(patch from ")" + kOther + R"(": file "1.0/../x" isn't a file of release 1.0)"},
  };
  for (const Case& c : cases) {
    Manifest changed = m;
    c.change(changed.Client["darwin-amd64"]);
    EXPECT_EQ(changed.Client["darwin-amd64"].checkWays("1.0").message(), c.want) << c.name;
    EXPECT_FALSE(changed.Check()) << c.name << ": the list itself stays valid";
  }
}

TEST(PatchWindowLog, CoversBothFilesWithinBounds) {
  EXPECT_EQ(PatchWindowLog(0, 1), 10);
  EXPECT_EQ(PatchWindowLog(0, 1 << 20), 21);
  EXPECT_EQ(PatchWindowLog(40 << 20, 40 << 20), 27);
  EXPECT_EQ(PatchWindowLog(MaxFileSize, MaxFileSize), 30);
  EXPECT_GE(std::int64_t(1) << PatchWindowLog(200 << 20, 210 << 20), 410 << 20);
}

}  // namespace
}  // namespace kestrel::updates
