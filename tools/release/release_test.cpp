// kestrel-release end to end: keygen, manifest, sign, verify in a temporary folder.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shared/updates/updates.hpp"

// environ is handed to posix_spawn so the tool runs with the test's own environment.
extern char** environ;

namespace kestrel::updates {
namespace {

namespace fs = std::filesystem;

struct Ran {
  int status = -1;
  std::string out, err;
};

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Unlike put in the patch tests, Put makes no folders, so the parent must already exist.
void Put(const fs::path& p, const std::string& data) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << data;
}

class Release : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("KESTREL_BIN_DIR");
    ASSERT_NE(bin, nullptr) << "KESTREL_BIN_DIR is set by CTest";
    tool_ = fs::path(bin) / "tools/release/kestrel-release";
    ASSERT_TRUE(fs::exists(tool_)) << tool_;
    // mkdtemp rewrites the XXXXXX in tmpl in place; the assertion stops the test if no folder
    // could be made.
    char tmpl[] = "/tmp/kestrel-release-test-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    fs::remove_all(dir_, ec);
  }

  // Runs the tool with args in dir_, capturing both outputs.
  Ran Run(std::vector<std::string> args) {
    // status stays -1 when the spawn fails or the tool doesn't exit normally.
    Ran r;
    fs::path out = dir_ / ".out", err = dir_ / ".err";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // These actions run in the child before the tool starts: stdin reads /dev/null, and stdout and
    // stderr go to .out and .err in dir_, truncated on each run.
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // posix_spawn_file_actions_addchdir_np is a non-standard extension; the chdir makes relative
    // names like client and key.priv resolve inside dir_.
    posix_spawn_file_actions_addchdir_np(&fa, dir_.c_str());
    // args is taken by value so its strings can be handed out as the non-const char* that argv
    // needs, with the tool's path as argv[0] and a null pointer closing the array.
    args.insert(args.begin(), tool_.string());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawn(&pid, tool_.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    EXPECT_EQ(rc, 0);
    if (rc != 0) return r;
    int status = 0;
    // waitpid blocks until the tool exits, so both output files are complete when read.
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Slurp(out);
    r.err = Slurp(err);
    return r;
  }

  fs::path tool_, dir_;
};

TEST_F(Release, ThreeCommandsMakeAReleaseThatVerifies) {
  Put(dir_ / "client", "2D client bytes");
  Put(dir_ / "engine", "2.5D engine");
  Put(dir_ / "pack", std::string(300000, 'p'));
  Put(dir_ / "launcher", "launcher");

  Ran keygen = Run({"keygen", "-out", "key.priv"});
  ASSERT_EQ(keygen.status, 0) << keygen.err;
  EXPECT_EQ(keygen.err, "");
  struct stat st;
  ASSERT_EQ(::stat((dir_ / "key.priv").c_str(), &st), 0);
  // The private key file must be readable and writable by its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string pem = Slurp(dir_ / "key.priv");
  auto seed = DecodePrivateKey(pem);
  ASSERT_TRUE(seed);
  // keygen's stdout is the public key text: it parses to exactly one key, the one derived from the
  // written seed, and holds neither the word PRIVATE nor the seed in base64.
  auto keys = KeysFromText(keygen.out);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0], *PublicKey(*seed));
  EXPECT_EQ(keygen.out.find("PRIVATE"), std::string::npos);
  EXPECT_EQ(keygen.out.find(Base64Encode(std::string(seed->begin(), seed->end()))),
            std::string::npos);
  Put(dir_ / "keys.txt", keygen.out);

  // Both the separate -file NAME=PATH and the joined -file=NAME=PATH forms are used, and
  // --client25d with two dashes.
  Ran manifest = Run({"manifest",
                      "-version",
                      "1.2.0",
                      "-released",
                      "2026-12-01T10:00:00Z",
                      "-server",
                      "wss://play.example/",
                      "-file",
                      "linux-amd64=client",
                      "-file=darwin-amd64=client",
                      "--client25d",
                      "darwin-amd64=engine",
                      "-pack",
                      "pack",
                      "-launcher-version",
                      "0.3",
                      "-launcher",
                      "windows-amd64=launcher",
                      "-out",
                      "release/updates"});
  ASSERT_EQ(manifest.status, 0) << manifest.err;
  fs::path updates = dir_ / "release/updates";
  std::string list = Slurp(updates / "manifest.json");
  auto m = ReadManifest(list);
  ASSERT_TRUE(m) << m.error().message();
  // Check on the list read back must come back empty.
  EXPECT_FALSE(m->Check());
  EXPECT_EQ(m->Version, "1.2.0");
  EXPECT_EQ(FormatTime(m->Released), "2026-12-01T10:00:00Z");
  EXPECT_EQ(m->Server, "wss://play.example/");
  ASSERT_EQ(m->Client.size(), 2u);
  // 15 is the length of "2D client bytes"; each file is copied into a folder named by the version.
  EXPECT_EQ(m->Client.at("linux-amd64"),
            (File{"1.2.0/client-linux-amd64", 15, Sha256Hex("2D client bytes")}));
  EXPECT_EQ(m->Client.at("darwin-amd64").File, "1.2.0/client-darwin-amd64");
  ASSERT_TRUE(m->Client25D);
  EXPECT_EQ(m->Client25D->Files.at("darwin-amd64").File, "1.2.0/client25d-darwin-amd64");
  EXPECT_EQ(m->Client25D->Pack,
            (File{"1.2.0/client.pck", 300000, Sha256Hex(std::string(300000, 'p'))}));
  ASSERT_TRUE(m->Launcher);
  EXPECT_EQ(m->Launcher->Version, "0.3");
  EXPECT_EQ(m->Launcher->Files.at("windows-amd64").File, "1.2.0/launcher-windows-amd64.exe");
  EXPECT_EQ(Slurp(updates / "1.2.0/client-linux-amd64"), "2D client bytes");
  EXPECT_EQ(Slurp(updates / "1.2.0/client.pck"), std::string(300000, 'p'));
  EXPECT_EQ(Slurp(updates / "1.2.0/launcher-windows-amd64.exe"), "launcher");

  Ran sign = Run({"sign", "-key", "key.priv", "release/updates/manifest.json"});
  ASSERT_EQ(sign.status, 0) << sign.err;
  std::string sig = Slurp(updates / "manifest.json.sig");
  // The signature file is a single line, 89 bytes with its final newline.
  EXPECT_EQ(sig.size(), 89u);
  EXPECT_EQ(sig.back(), '\n');
  // Verify checks the list's bytes as written, and what it returns must equal the list read
  // without checking.
  auto verified = Verify(list, sig, keys);
  ASSERT_TRUE(verified) << verified.error().message();
  EXPECT_EQ(*verified, *m);

  // -files also compares each listed file on disk with the size and hash in the list.
  Ran verify = Run({"verify", "-keys", "keys.txt", "-files", "release/updates/manifest.json"});
  EXPECT_EQ(verify.status, 0) << verify.err;
  EXPECT_NE(verify.out.find("release 1.2.0"), std::string::npos) << verify.out;

  // pubkey prints the same public key text as keygen.
  Ran pub = Run({"pubkey", "-key", "key.priv"});
  EXPECT_EQ(pub.status, 0);
  EXPECT_EQ(pub.out, keygen.out);

  // A listed file that differs from what is listed fails verify -files.
  Put(updates / "1.2.0/client.pck", "short");
  Ran files = Run({"verify", "-keys", "keys.txt", "-files", "release/updates/manifest.json"});
  EXPECT_EQ(files.status, 1);
  EXPECT_EQ(files.err,
            "release: 2.5D client's pack: release/updates/1.2.0/client.pck is 5 bytes, not the "
            "300000 listed\n");

  // Another key: not signed by a release key.
  Ran other = Run({"keygen", "-out", "other.priv"});
  ASSERT_EQ(other.status, 0);
  Put(dir_ / "other.txt", other.out);
  Ran wrong = Run({"verify", "-keys", "other.txt", "release/updates/manifest.json"});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.err, "release: updates: the list isn't signed by the release key\n");

  // A tampered list.
  Put(updates / "manifest.json", list + "\n");
  Ran tampered = Run({"verify", "-keys", "keys.txt", "release/updates/manifest.json"});
  EXPECT_EQ(tampered.status, 1);
  EXPECT_EQ(tampered.err, "release: updates: the list isn't signed by the release key\n");

  // A new manifest removes the stale signature.
  Ran again = Run(
      {"manifest", "-version", "1.3", "-file", "linux-amd64=client", "-out", "release/updates"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_FALSE(fs::exists(updates / "manifest.json.sig"));
  EXPECT_TRUE(fs::exists(updates / "1.2.0/client-linux-amd64"));  // older releases stay
  Ran unsigned_list = Run({"verify", "-keys", "keys.txt", "release/updates/manifest.json"});
  EXPECT_EQ(unsigned_list.status, 1);
  EXPECT_NE(unsigned_list.err.find("manifest.json.sig"), std::string::npos);
  // Signing with -sig writes elsewhere, verify reads it from there.
  ASSERT_EQ(
      Run({"sign", "-key", "key.priv", "-sig", "s.sig", "release/updates/manifest.json"}).status,
      0);
  EXPECT_EQ(
      Run({"verify", "-keys", "keys.txt", "-sig", "s.sig", "release/updates/manifest.json"}).status,
      0);
}

TEST_F(Release, MalformedCommandLinesExitWithStatus2) {
  Put(dir_ / "client", "x");
  // Every case below is a usage error: status 2, a message starting "release: ", and the usage
  // text on stderr; among them are a duplicate platform, a platform with no path or no name, -pack
  // without -client25d and -launcher without -launcher-version.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"keygen"},
      {"keygen", "-out"},
      {"keygen", "-out", "k", "extra"},
      {"keygen", "-nope", "-out", "k"},
      {"manifest", "-version", "1.0", "-file", "linux-amd64=client"},  // no -out
      {"manifest", "-out", "o", "-file", "linux-amd64=client"},        // no -version
      {"manifest", "-version", "1.0", "-out", "o"},                    // no files
      {"manifest", "-version", "1.0", "-out", "o", "-file", "client"},
      {"manifest", "-version", "1.0", "-out", "o", "-file", "=client"},
      {"manifest", "-version", "1.0", "-out", "o", "-file", "a=client", "-file", "a=client"},
      {"manifest", "-version", "1.0", "-out", "o", "-released", "yesterday", "-file", "a=client"},
      {"manifest", "-version", "1.0", "-out", "o", "-released", "9999-12-31T23:59:59-01:00",
       "-file", "a=client"},                                                   // year 10000 in UTC
      {"manifest", "-version", "1.0", "-out", "o", "-client25d", "a=client"},  // no -pack
      {"manifest", "-version", "1.0", "-out", "o", "-file", "a=client", "-pack", "client"},
      {"manifest", "-version", "1.0", "-out", "o", "-file", "a=client", "-launcher", "a=client"},
      {"manifest", "-version", "1.0", "-version", "1.1", "-out", "o", "-file", "a=client"},
      {"sign", "-key", "k"},
      {"sign", "m.json"},
      {"sign", "-key", "k", "a", "b"},
      {"verify", "m.json"},
      {"verify", "-keys", "k"},
      {"verify", "-keys", "k", "-files=maybe", "m.json"},
  };
  // The arguments are joined into line so a failure names the command line that got through.
  for (const auto& args : cases) {
    Ran r = Run(args);
    std::string line;
    for (const auto& a : args) line += a + " ";
    EXPECT_EQ(r.status, 2) << line << "\n" << r.err;
    EXPECT_TRUE(r.err.starts_with("release: ")) << line << "\n" << r.err;
    EXPECT_NE(r.err.find("Usage:"), std::string::npos) << line;
  }
  // None of the manifest cases may have created the o folder.
  EXPECT_FALSE(fs::exists(dir_ / "o"));
  // -h, help and manifest -h print the usage to stdout and exit 0.
  for (const std::vector<std::string>& help :
       {std::vector<std::string>{"-h"}, {"help"}, {"manifest", "-h"}}) {
    Ran r = Run(help);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("kestrel-release manifest -version V -out DIR"), std::string::npos);
  }
}

TEST_F(Release, FailuresExitWithStatus1) {
  Put(dir_ / "client", "x");
  Put(dir_ / "junk.priv", "not a key");
  ASSERT_EQ(Run({"keygen", "-out", "key.priv"}).status, 0);
  std::string pem = Slurp(dir_ / "key.priv");

  // A second keygen onto the same file must refuse and leave the key byte for byte as it was.
  Ran exists = Run({"keygen", "-out", "key.priv"});
  EXPECT_EQ(exists.status, 1);
  EXPECT_EQ(exists.err, "release: key.priv exists; not replacing a key (use -force)\n");
  EXPECT_EQ(Slurp(dir_ / "key.priv"), pem);
  // -force replaces the key, still with mode 0600, and the printed public key matches the new
  // file.
  Ran forced = Run({"keygen", "-force", "-out", "key.priv"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_NE(Slurp(dir_ / "key.priv"), pem);
  struct stat st;
  ASSERT_EQ(::stat((dir_ / "key.priv").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  auto forced_keys = KeysFromText(forced.out);
  ASSERT_EQ(forced_keys.size(), 1u);
  EXPECT_EQ(forced_keys[0], *PublicKey(*DecodePrivateKey(Slurp(dir_ / "key.priv"))));
  // No file whose name starts with .key.priv may be left in dir_ after the forced write.
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".key.priv")) << entry.path();
  }

  struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"manifest", "-version", "1.0", "-server", "ws://play.example/", "-file", "a=client", "-out",
        "o"},
       "release: updates: server \"ws://play.example/\" must be wss://\n"},
      // A line break would reach the game's environment as extra variables. (The quoted address is
      // escaped once more on its way to the terminal, so its backslashes show doubled.)
      {{"manifest", "-version", "1.0", "-server", "wss://evil.example/\nLD_PRELOAD=/x.so\nFOO=1",
        "-file", "a=client", "-out", "o"},
       "release: updates: server \"wss://evil.example/\\\\nLD_PRELOAD=/x.so\\\\nFOO=1\" holds a "
       "character an address can't hold\n"},
      {{"manifest", "-version", "1.0.x", "-file", "a=client", "-out", "o"},
       "release: updates: version \"1.0.x\" isn't a release version\n"},
      {{"manifest", "-version", "1.0", "-file", "a/b=client", "-out", "o"},
       "release: updates: client a/b: file \"1.0/client-a/b\" isn't a file of release 1.0\n"},
      {{"manifest", "-version", "1.0", "-released", "0001-01-01T00:00:00Z", "-file", "a=client",
        "-out", "o"},
       "release: updates: no release time\n"},
      {{"manifest", "-version", "1.0", "-file", "a=missing", "-out", "o"},
       "release: open missing: no such file or directory\n"},
      {{"manifest", "-version", "1.0", "-file", "a=.", "-out", "o"},
       "release: . isn't a regular file\n"},
      {{"sign", "-key", "junk.priv", "m.json"},
       "release: open m.json: no such file or directory\n"},
      {{"verify", "-keys", "none.txt", "m.json"},
       "release: open none.txt: no such file or directory\n"},
  };
  // Each case must exit 1 with exactly its message, so the error text is part of what is checked.
  for (const auto& c : cases) {
    Ran r = Run(c.args);
    EXPECT_EQ(r.status, 1) << c.args[0] << " " << r.err;
    EXPECT_EQ(r.err, c.err);
  }
  // A list the launcher would refuse to download (over 65536 bytes) is not written.
  std::vector<std::string> many = {"manifest", "-version", "1.0", "-out", "o"};
  // 600 platforms push the list past the 65536 bytes the launcher reads, and the tool refuses
  // before writing o.
  for (int i = 0; i < 600; ++i) {
    many.push_back("-file");
    many.push_back("platform-" + std::to_string(i) + "=client");
  }
  Ran too_big = Run(many);
  EXPECT_EQ(too_big.status, 1);
  EXPECT_TRUE(too_big.err.starts_with("release: the list would be ")) << too_big.err;
  EXPECT_TRUE(too_big.err.ends_with(" bytes; the launcher reads at most 65536\n")) << too_big.err;
  EXPECT_FALSE(fs::exists(dir_ / "o"));  // nothing written when the list is refused

  // A valid list is made first so that the junk key is the only thing that can fail the sign
  // below, and no signature file may appear.
  ASSERT_EQ(Run({"manifest", "-version", "1.0", "-file", "a=client", "-out", "o"}).status, 0);
  Ran junk = Run({"sign", "-key", "junk.priv", "o/manifest.json"});
  EXPECT_EQ(junk.status, 1);
  EXPECT_EQ(junk.err, "release: junk.priv: updates: not an Ed25519 private key\n");
  EXPECT_FALSE(fs::exists(dir_ / "o/manifest.json.sig"));
  // An invalid list is not signed.
  Put(dir_ / "bad.json", R"({"version": "1.0", "client": {}})");
  Ran bad = Run({"sign", "-key", "key.priv", "bad.json"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "release: bad.json: updates: no release time\n");
  EXPECT_FALSE(fs::exists(dir_ / "bad.json.sig"));
}

// -notes puts a signed release note in the list; a note that isn't UTF-8 or is too long is
// refused before anything is written.
TEST_F(Release, NotesGoIntoTheListOrAreRefused) {
  Put(dir_ / "client", "x");
  // The note opens with two spaces and ends with a newline, both trimmed away, and its last
  // character is one three-byte UTF-8 sequence.
  const std::string note = "  New harbour map.\nFaster sails: \xe2\x9b\xb5\n";
  Put(dir_ / "notes.txt", note);
  Ran made =
      Run({"manifest", "-version", "1.0", "-file", "a=client", "-notes", "notes.txt", "-out", "o"});
  ASSERT_EQ(made.status, 0) << made.err;
  auto m = ReadManifest(Slurp(dir_ / "o/manifest.json"));
  ASSERT_TRUE(m.has_value()) << m.error().message();
  EXPECT_EQ(m->Notes, "New harbour map.\nFaster sails: \xe2\x9b\xb5");  // trimmed at both ends

  struct {
    std::string content;
    std::string err;
  } cases[] = {
      {"caf\xe9", "release: updates: the notes aren't valid UTF-8\n"},
      {std::string(2001, 'n'), "release: updates: the notes are 2001 characters; at most 2000\n"},
  };
  // A lone byte 0xE9 can't stand alone in UTF-8, and 2001 one-byte characters are one over the
  // limit; each refusal must leave p absent.
  for (const auto& c : cases) {
    Put(dir_ / "bad.txt", c.content);
    Ran r =
        Run({"manifest", "-version", "1.1", "-file", "a=client", "-notes", "bad.txt", "-out", "p"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(fs::exists(dir_ / "p"));
  }
  // 2000 characters of three bytes each are allowed.
  std::string longest;
  // Each three-byte sequence is one character, so this note is 6000 bytes but 2000 characters: the
  // limit counts characters, not bytes.
  for (int i = 0; i < 2000; ++i) longest += "\xe2\x82\xac";
  Put(dir_ / "long.txt", longest);
  Ran ok =
      Run({"manifest", "-version", "1.2", "-file", "a=client", "-notes", "long.txt", "-out", "q"});
  EXPECT_EQ(ok.status, 0) << ok.err;
}

// A note in many scripts passes quietly; characters no built-in face can draw are named in a
// warning, and -strict-notes refuses the note before anything is written.
TEST_F(Release, NotesWithUndrawableCharactersWarnOrAreRefused) {
  Put(dir_ / "client", "x");
  Put(dir_ / "scripts.txt",
      "Cr\u00e8me \u039a\u03b1\u03bb\u03b7 \u041f\u0440\u0438 \u822a\u6d77 "
      "\u0645\u0631\u062d\u0628\u0627 \u2713\u2122 \u201cquoted\u201d\u2026");
  // The emoji note has U+1F6A2 twice, joined by U+200D, and U+1F600 followed by U+FE0F; the
  // expected messages name only U+1F6A2 and U+1F600, once each, so a repeat is listed once and the
  // joiner and selector aren't counted.
  Put(dir_ / "emoji.txt", "New ships \U0001f6a2\u200d\U0001f6a2 and \U0001f600\ufe0f!");
  struct Case {
    const char* notes;
    bool strict;
    int status;
    std::string err;
  } cases[] = {
      {"scripts.txt", false, 0, ""},
      {"scripts.txt", true, 0, ""},
      {"emoji.txt", false, 0,
       "release: warning: the notes have 2 characters no built-in face can draw (U+1F6A2, "
       "U+1F600); the launcher shows a box for each\n"},
      {"emoji.txt", true, 1,
       "release: the notes have 2 characters no built-in face can draw (U+1F6A2, U+1F600); the "
       "launcher shows a box for each (-strict-notes)\n"},
  };
  // n numbers the out folders so each case writes its own, and the existence check sees only that
  // case's result.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.notes) + (c.strict ? " strict" : ""));
    const std::string out = "out" + std::to_string(n++);
    std::vector<std::string> args = {"manifest", "-version", "1.0",  "-file", "a=client",
                                     "-notes",   c.notes,    "-out", out};
    // -strict-notes turns the warning into a refusal with status 1.
    if (c.strict) args.push_back("-strict-notes");
    Ran r = Run(args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err, c.err);
    // A manifest.json must exist exactly when the run succeeded.
    EXPECT_EQ(fs::exists(dir_ / out / "manifest.json"), c.status == 0);
  }
}

}  // namespace
}  // namespace kestrel::updates

namespace kestrel::updates {
namespace {

// The anonymous namespace reopened here is the same one as above in this file, so the Release
// fixture is in scope.
TEST_F(Release, MirrorsAndRolloutGoIntoTheListOrAreRefused) {
  Put(dir_ / "client", "client");
  Ran ok = Run({"manifest", "-version", "1.3.0", "-file", "linux-amd64=client", "-mirror",
                "https://a.example/updates", "-mirror", "https://b.example/updates/", "-rollout",
                "20", "-out", "o"});
  ASSERT_EQ(ok.status, 0) << ok.err;
  auto m = ReadManifest(Slurp(dir_ / "o/manifest.json"));
  ASSERT_TRUE(m);
  // Mirrors keep the order and spelling they were given, trailing slash included.
  EXPECT_EQ(m->Mirrors,
            (std::vector<std::string>{"https://a.example/updates", "https://b.example/updates/"}));
  EXPECT_EQ(m->Rollout, 20);
  // A list not signed with -expires carries no expiry.
  EXPECT_FALSE(m->Expires);

  // Nine distinct mirrors, one more than a list may hold.
  std::vector<std::string> nine;
  for (int i = 0; i < 9; ++i) {
    nine.push_back("-mirror");
    nine.push_back("https://m" + std::to_string(i) + ".example/");
  }
  struct {
    std::vector<std::string> extra;
    int status;
    std::string err;
  } cases[] = {
      {{"-mirror", "http://a.example/"},
       1,
       "release: updates: mirror \"http://a.example/\" must be https\n"},
      {{"-mirror", "https://me:pw@a.example/"},
       1,
       "release: updates: mirror \"https://me:pw@a.example/\" carries user information\n"},
      {{"-mirror", "https://a.example/x", "-mirror", "https://a.example/x/"},
       1,
       "release: updates: mirror \"https://a.example/x/\" is listed twice\n"},
      {{"-mirror", "https://a.example/", "-mirror", "https://A.example:443/"},
       1,
       "release: updates: mirror \"https://A.example:443/\" is listed twice\n"},
      {nine, 1, "release: updates: 9 mirrors; at most 8\n"},
      {{"-rollout", "0"}, 1, "release: updates: rollout 0 isn't a percentage from 1 to 100\n"},
      {{"-rollout", "101"}, 1, "release: updates: rollout 101 isn't a percentage from 1 to 100\n"},
      {{"-rollout", "5%"}, 2, "release: -rollout wants a whole percentage, not \"5%\"\n"},
  };
  // Mirrors that differ only by a trailing slash, by the case of the host or by writing out port
  // 443 count as the same; a rollout that parses but is out of range exits 1, one that doesn't
  // parse exits 2.
  for (const auto& c : cases) {
    std::vector<std::string> args = {"manifest",           "-version", "1.4.0", "-file",
                                     "linux-amd64=client", "-out",     "bad"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    Ran r = Run(args);
    EXPECT_EQ(r.status, c.status) << c.err;
    // Only the start of the error is compared, so the tool may add to it.
    EXPECT_TRUE(r.err.starts_with(c.err)) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "bad")) << c.err;  // checked before anything is written
  }
}

TEST_F(Release, SignWithExpiryAndResign) {
  Put(dir_ / "client", "client");
  ASSERT_EQ(Run({"keygen", "-out", "key.priv"}).status, 0);
  Ran other = Run({"keygen", "-out", "other.priv"});
  ASSERT_EQ(other.status, 0);
  Ran pub = Run({"pubkey", "-key", "key.priv"});
  Put(dir_ / "keys.txt", pub.out);
  ASSERT_EQ(Run({"manifest", "-version", "1.3.0", "-released", "2026-01-01T00:00:00Z", "-file",
                 "linux-amd64=client", "-mirror", "https://a.example/", "-out", "o"})
                .status,
            0);
  // A member this tool does not know survives signing with an expiry.
  std::string list = Slurp(dir_ / "o/manifest.json");
  // The unknown member goes right after the opening brace, as the list's first member.
  list.insert(list.find('{') + 1, "\n  \"later\": {\"kept\": true},");
  Put(dir_ / "o/manifest.json", list);
  fs::path client = dir_ / "o/1.3.0/client-linux-amd64";
  // The client's modification time is kept so that resign can be shown to leave release files
  // untouched.
  auto clientTime = fs::last_write_time(client);

  // before is taken ahead of signing, and the 5 seconds either side of 30 days allow for the time
  // the run takes.
  auto before = std::chrono::system_clock::now();
  Ran sign = Run({"sign", "-key", "key.priv", "-expires", "30d", "o/manifest.json"});
  ASSERT_EQ(sign.status, 0) << sign.err;
  std::string signedList = Slurp(dir_ / "o/manifest.json");
  auto m = ReadManifest(signedList);
  ASSERT_TRUE(m && m->Expires);
  auto lifetime = *m->Expires - std::chrono::time_point_cast<std::chrono::microseconds>(before);
  EXPECT_GT(lifetime, std::chrono::hours(24 * 30) - std::chrono::seconds(5));
  EXPECT_LT(lifetime, std::chrono::hours(24 * 30) + std::chrono::seconds(5));
  EXPECT_NE(signedList.find("\"later\""), std::string::npos);
  EXPECT_EQ(m->Mirrors, std::vector<std::string>{"https://a.example/"});
  Ran verify = Run({"verify", "-keys", "keys.txt", "-files", "o/manifest.json"});
  EXPECT_EQ(verify.status, 0) << verify.err;

  // resign: a new expiry, the rest of the list as it was, the files untouched.
  Ran resign = Run({"resign", "-key", "key.priv", "-expires", "1d12h", "o/manifest.json"});
  ASSERT_EQ(resign.status, 0) << resign.err;
  auto again = ReadManifest(Slurp(dir_ / "o/manifest.json"));
  ASSERT_TRUE(again && again->Expires);
  // 1d12h is 36 hours from now, earlier than the 30 days signed before.
  EXPECT_LT(*again->Expires, *m->Expires);
  // With the old expiry copied back, the re-signed list must equal the earlier one in every other
  // field.
  auto same = *again;
  same.Expires = m->Expires;
  EXPECT_EQ(same, *m);
  EXPECT_EQ(fs::last_write_time(client), clientTime);
  EXPECT_EQ(Run({"verify", "-keys", "keys.txt", "o/manifest.json"}).status, 0);

  // Another key's resign is refused and changes nothing.
  std::string now = Slurp(dir_ / "o/manifest.json"), nowSig = Slurp(dir_ / "o/manifest.json.sig");
  Ran foreign = Run({"resign", "-key", "other.priv", "-expires", "30d", "o/manifest.json"});
  EXPECT_EQ(foreign.status, 1);
  EXPECT_EQ(foreign.err,
            "release: o/manifest.json: updates: the list isn't signed by the release key\n");
  // Both the list and its signature must be byte for byte unchanged.
  EXPECT_EQ(Slurp(dir_ / "o/manifest.json"), now);
  EXPECT_EQ(Slurp(dir_ / "o/manifest.json.sig"), nowSig);

  // An expired list: verify and sign refuse it; resign makes it fresh.
  auto seed = DecodePrivateKey(Slurp(dir_ / "key.priv"));
  ASSERT_TRUE(seed);
  Manifest old = *again;
  // The list is given a fixed expiry in the past and signed in-process with the release key, so
  // only the expiry makes verify and sign refuse it.
  old.Expires = std::chrono::sys_days{std::chrono::year{2026} / 2 / 1};
  std::string oldList = ManifestJSON(old);
  Put(dir_ / "o/manifest.json", oldList);
  Put(dir_ / "o/manifest.json.sig", *SignatureText(oldList, *seed));
  Ran expired = Run({"verify", "-keys", "keys.txt", "o/manifest.json"});
  EXPECT_EQ(expired.status, 1);
  EXPECT_EQ(expired.err, "release: updates: the release list expired on 2026-02-01T00:00:00Z\n");
  Ran stale = Run({"sign", "-key", "key.priv", "o/manifest.json"});
  EXPECT_EQ(stale.status, 1);
  EXPECT_EQ(stale.err,
            "release: o/manifest.json: updates: the release list expired on 2026-02-01T00:00:00Z; "
            "sign it with -expires\n");
  // resign with a fresh expiry makes the same list verify again.
  EXPECT_EQ(Run({"resign", "-key", "key.priv", "-expires", "7d", "o/manifest.json"}).status, 0);
  EXPECT_EQ(Run({"verify", "-keys", "keys.txt", "o/manifest.json"}).status, 0);

  // A list released after the new expiry, and malformed durations.
  ASSERT_EQ(Run({"manifest", "-version", "2.0", "-released", "2999-01-01T00:00:00Z", "-file",
                 "linux-amd64=client", "-out", "future"})
                .status,
            0);
  // 30 days from now ends long before this list's release time, so sign refuses and writes no
  // signature.
  Ran early = Run({"sign", "-key", "key.priv", "-expires", "30d", "future/manifest.json"});
  EXPECT_EQ(early.status, 1);
  EXPECT_NE(early.err.find(") before it is released (2999-01-01T00:00:00Z)"), std::string::npos)
      << early.err;
  EXPECT_FALSE(fs::exists(dir_ / "future/manifest.json.sig"));
  // Each value exits 2: empty, no unit, no number, an unknown unit, a negative or zero length,
  // trailing characters, and a count too large to hold.
  for (const char* bad : {"", "30", "d", "30x", "-1d", "0d", "1d-", "99999999999999999999d"}) {
    Ran r = Run({"sign", "-key", "key.priv", "-expires", bad, "future/manifest.json"});
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_TRUE(r.err.starts_with("release: -expires wants a duration")) << bad << ": " << r.err;
  }
  // resign without -expires is a usage error, status 2.
  Ran noExpiry = Run({"resign", "-key", "key.priv", "o/manifest.json"});
  EXPECT_EQ(noExpiry.status, 2);
  EXPECT_TRUE(noExpiry.err.starts_with("release: resign needs -expires DURATION")) << noExpiry.err;
}

}  // namespace
}  // namespace kestrel::updates
