/*
 * Tests FlagSet and AsksFor against the launcher's own flags: two text flags and two switches that
 * write into a Parsed record. Each table case is parsed with a fresh set and a fresh record, then
 * compared field by field. Malformed lines are checked by their exact message, and help requests
 * by Is against ErrHelp.
 */
#include "client/cmd/launcher/flags.hpp"

#include <gtest/gtest.h>

namespace kestrel::cmd {
namespace {

// The defaults are what a case that sets nothing expects; designated initializers in the tables
// name only the fields a case changes.
struct Parsed {
  std::string updates{}, server{};
  bool rollback = false, version = false;
  bool operator==(const Parsed&) const = default;
};

// The returned set holds pointers into *p, so p must outlive every Parse on it.
FlagSet launcherFlags(Parsed* p) {
  FlagSet set("kestrelmark-launcher");
  set.Text("updates", &p->updates, "the update address (default https://u.example/updates/)");
  set.Text("server", &p->server, "the game server (default: the release's)");
  set.Switch("rollback", &p->rollback, "go back to the version installed before this one");
  set.Switch("version", &p->version, "print the launcher's version and the game's installed");
  return set;
}

TEST(Flags, ParsesTheUsualSyntax) {
  struct Case {
    std::vector<std::string> args;
    Parsed want;
  };
  // Cases cover both dash styles, every ParseBool spelling family, the last value winning, a text
  // flag taking a dash-led next argument, and parsing stopping at "--", "-" or a plain word.
  const Case cases[] = {
      {{}, {}},
      {{"-version"}, {.version = true}},
      {{"--rollback"}, {.rollback = true}},
      {{"-version=false", "--rollback=true"}, {.rollback = true}},
      {{"-version=1"}, {.version = true}},
      {{"-version=T", "-rollback=t"}, {.rollback = true, .version = true}},
      {{"-version=True", "-version=FALSE"}, {}},  // the last one counts
      {{"-updates", "http://127.0.0.1/u/"}, {.updates = "http://127.0.0.1/u/"}},
      {{"--updates=http://a/?x=y"}, {.updates = "http://a/?x=y"}},
      {{"-server="}, {}},
      {{"-server", "-version"}, {.server = "-version"}},  // a text flag takes the next argument
      {{"-version", "false", "-rollback"}, {.version = true}},  // a switch takes none
      {{"-version", "rest", "-rollback"}, {.version = true}},   // stops at the first non-flag
      {{"--", "-rollback"}, {}},
      {{"-", "-rollback"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Parsed got;
    FlagSet set = launcherFlags(&got);
    // The second Parse runs only when the check fails, to print the message; it writes the same
    // values again.
    EXPECT_FALSE(set.Parse(c.args)) << set.Parse(c.args).message();
    EXPECT_EQ(got.updates, c.want.updates);
    EXPECT_EQ(got.server, c.want.server);
    EXPECT_EQ(got.rollback, c.want.rollback);
    EXPECT_EQ(got.version, c.want.version);
  }
}

TEST(Flags, MalformedLinesAndHelp) {
  struct Case {
    std::vector<std::string> args;
    std::string message;  // empty: help
  };
  // Each case must return an error. An empty message marks a help request, so "-version -help=0"
  // expects help: help is not a defined flag, so its value is never read.
  const Case cases[] = {
      {{"-x"}, "flag provided but not defined: -x"},
      {{"--nope=1"}, "flag provided but not defined: -nope"},
      {{"-updates"}, "flag needs an argument: -updates"},
      {{"-version", "--server"}, "flag needs an argument: -server"},
      {{"-version=yes"}, "invalid boolean value \"yes\" for -version: parse error"},
      {{"--rollback="}, "invalid boolean value \"\" for -rollback: parse error"},
      {{"---x"}, "bad flag syntax: ---x"},
      {{"-=x"}, "bad flag syntax: -=x"},
      {{"-h"}, ""},
      {{"--help"}, ""},
      {{"-version", "-help=0"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Parsed got;
    Error err = launcherFlags(&got).Parse(c.args);
    ASSERT_TRUE(err);
    if (c.message.empty()) {
      EXPECT_TRUE(Is(err, ErrHelp));
    } else {
      EXPECT_EQ(err.message(), c.message);
      EXPECT_FALSE(Is(err, ErrHelp));
    }
  }
}

// Names sort byte-wise, rollback before server before updates before version, and only the text
// flags get " value" after their name.
TEST(Flags, UsageListsFlagsInNameOrder) {
  Parsed p;
  EXPECT_EQ(launcherFlags(&p).Usage(),
            "Usage of kestrelmark-launcher:\n"
            "  -rollback\n"
            "    \tgo back to the version installed before this one\n"
            "  -server value\n"
            "    \tthe game server (default: the release's)\n"
            "  -updates value\n"
            "    \tthe update address (default https://u.example/updates/)\n"
            "  -version\n"
            "    \tprint the launcher's version and the game's installed\n");
}

// The look at the command line made before it is parsed, for the hand-over.
TEST(Flags, AsksForASwitchBeforeParsing) {
  // These tell AsksFor which flags consume the next argument when written without "=".
  const std::vector<std::string> text = {"updates", "server"};
  struct Case {
    std::vector<std::string> args;
    bool want;
  };
  // The match is exact on the part before "=", so "-rollback" and "-rollback-launcherx" do not
  // count. Unknown words and "--" end the scan, which returns false.
  const Case cases[] = {
      {{"-rollback-launcher"}, true},
      {{"--rollback-launcher"}, true},
      {{"-rollback-launcher=true"}, true},
      {{"-rollback-launcher=false"}, false},
      {{"-rollback-launcher=maybe"}, true},
      {{"-updates", "https://u.example/", "-rollback-launcher"}, true},
      {{"-updates=https://u.example/", "-rollback-launcher"}, true},
      {{"-server", "-rollback-launcher"}, false},  // the server flag's value
      {{"-rollback"}, false},
      {{"-rollback-launcherx"}, false},
      {{"play", "-rollback-launcher"}, false},
      {{"--", "-rollback-launcher"}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(AsksFor(c.args, "rollback-launcher", text), c.want);
  }
}

}  // namespace
}  // namespace kestrel::cmd
