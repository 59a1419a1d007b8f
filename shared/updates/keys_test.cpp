// Release keys, signatures and Verify.
#include <gtest/gtest.h>

#include "shared/updates/updates.hpp"

namespace kestrel::updates {
namespace {

std::string ToText(const Bytes& b) {
  return std::string(b.begin(), b.end());
}

// A valid list, as the publisher would serve it.
const std::string kList = R"({
  "version": "1.2.0",
  "released": "2026-12-01T10:00:00Z",
  "client": {
    "darwin-amd64": {"file": "1.2.0/client", "size": 5, "sha256": "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"}
  }
}
)";

struct Keys : ::testing::Test {
  void SetUp() override {
    auto a = GenerateKey();
    auto b = GenerateKey();
    ASSERT_TRUE(a && b);
    first = *a;
    second = *b;
  }
  std::string SignText(const std::string& list, const KeyPair& kp) {
    auto s = SignatureText(list, kp.Private);
    EXPECT_TRUE(s) << s.error().message();
    return s.value_or("");
  }
  KeyPair first, second;
};

TEST(Base64, EncodeAndStrictDecode) {
  EXPECT_EQ(Base64Encode(""), "");
  EXPECT_EQ(Base64Encode("f"), "Zg==");
  EXPECT_EQ(Base64Encode("fo"), "Zm8=");
  EXPECT_EQ(Base64Encode("foo"), "Zm9v");
  EXPECT_EQ(Base64Encode("\xfb\xff"), "+/8=");
  struct {
    const char* text;
    const char* bytes;  // nullptr: refused
  } cases[] = {
      {"", ""},
      {"Zg==", "f"},
      {"Zm8=", "fo"},
      {"Zm9v", "foo"},
      {"+/8=", "\xfb\xff"},
      {"Zm9v\nZg==", "foof"},  // line breaks are skipped, as a wrapping tool writes them
      {"Zm9v\r\n", "foo"},
      {"Zh==", nullptr},
      {"Zm9=", nullptr},  // unused bits set: not the one text of "f", "fo"
      {"Zg", nullptr},
      {"Zg=", nullptr},
      {"Zm8", nullptr},
      {"-_8=", nullptr},  // URL alphabet
      {"Zg==Zg==", nullptr},
      {"Z===", nullptr},
      {"====", nullptr},
      {"Zm 9v", nullptr},
      {" Zm9v", nullptr},
      {"Zm9v=", nullptr},
      {"Z=g=", nullptr},
  };
  for (const auto& c : cases) {
    auto b = Base64Decode(c.text);
    if (!c.bytes) {
      ASSERT_FALSE(b) << Quote(c.text);
      EXPECT_EQ(b.error().message(), "illegal base64 data");
    } else {
      ASSERT_TRUE(b) << Quote(c.text);
      EXPECT_EQ(ToText(*b), c.bytes) << Quote(c.text);
    }
  }
}

TEST_F(Keys, EncodeAndDecodeKey) {
  std::string text = EncodeKey(first.Public);
  EXPECT_EQ(text.size(), 44u);
  for (const std::string& t : {text, "  " + text + "\t\r\n", "\n" + text}) {
    auto k = DecodeKey(t);
    ASSERT_TRUE(k) << Quote(t);
    EXPECT_EQ(*k, first.Public);
  }
  const std::string bad_texts[] = {
      "",
      "not a key",
      text.substr(0, 43),                          // no padding
      Base64Encode(std::string(31, 'k')),          // 31 bytes
      Base64Encode(std::string(33, 'k')),          // 33 bytes
      Base64Encode(std::string(64, 'k')),          // a signature's size
      text.substr(0, 20) + " " + text.substr(20),  // a space inside
  };
  for (const auto& t : bad_texts) {
    auto k = DecodeKey(t);
    ASSERT_FALSE(k) << Quote(t);
    EXPECT_EQ(k.error().message(), "updates: not a release public key");
  }
  // The URL-safe alphabet is refused (RFC 8032's first key has a "/" in it).
  EXPECT_TRUE(DecodeKey("11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo="));
  EXPECT_FALSE(DecodeKey("11qYAYKxCrfVS_7TyWQHOg7hcvPapiMlrwIaaPcHURo="));
}

TEST_F(Keys, KeysFromText) {
  std::string a = EncodeKey(first.Public), b = EncodeKey(second.Public);
  std::string text = "# Kestrelmark release keys\n\n" + a + "   # the 2026 key\n" +
                     Base64Encode(std::string(31, 'x')) + "\n" + "garbage\r\n" + "  " + b + "\r\n" +
                     "#" + a + "\n";
  auto keys = KeysFromText(text);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0], first.Public);
  EXPECT_EQ(keys[1], second.Public);
  EXPECT_TRUE(KeysFromText("# only comments\n# here\n").empty());
  EXPECT_TRUE(KeysFromText("").empty());
  EXPECT_EQ(KeysFromText(a).size(), 1u);  // no final line break
  // A lone carriage return ends a line too.
  EXPECT_EQ(KeysFromText("# keys\r" + a + "\r" + b + "\r"),
            (std::vector<Key>{first.Public, second.Public}));
}

TEST_F(Keys, VerifyAcceptsSignedList) {
  std::string sig = SignText(kList, first);
  EXPECT_EQ(sig.size(), 89u);  // 88 characters and a line break
  const std::string wrapped = sig.substr(0, 64) + "\n" + sig.substr(64);  // as a base64 tool wraps
  for (const std::string& s :
       {sig, "  " + sig.substr(0, 88) + "  ", sig + "\n\n", "\t" + sig, wrapped}) {
    auto m = Verify(kList, s, {first.Public});
    ASSERT_TRUE(m) << m.error().message();
    EXPECT_EQ(m->Version, "1.2.0");
  }
  // With two trusted keys, a list signed with the second is accepted; bad-length keys skipped.
  std::string sig2 = SignText(kList, second);
  EXPECT_TRUE(Verify(kList, sig2, {first.Public, Key(31, 1), second.Public}));
  EXPECT_TRUE(Verify(kList, sig2, {Key{}, second.Public}));
}

// A revoked key is dropped before signatures are checked: a list it signed is refused even when
// the same key is listed as trusted, and a list signed by a key still trusted is accepted.
TEST_F(Keys, RevokedKeysNeverCount) {
  const std::string byFirst = SignText(kList, first), bySecond = SignText(kList, second);
  struct Case {
    const char* name;
    std::vector<Key> trusted, revoked;
    bool firstCounts, secondCounts;
  };
  const Case cases[] = {
      {"nothing revoked", {first.Public, second.Public}, {}, true, true},
      {"first revoked", {first.Public, second.Public}, {first.Public}, false, true},
      {"revoked key listed twice", {first.Public, first.Public}, {first.Public}, false, false},
      {"a revoked key that isn't trusted", {second.Public}, {first.Public}, false, true},
      {"all revoked", {first.Public, second.Public}, {second.Public, first.Public}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto keys = WithoutRevoked(c.trusted, c.revoked);
    EXPECT_EQ(bool(Verify(kList, byFirst, keys)), c.firstCounts);
    EXPECT_EQ(bool(Verify(kList, bySecond, keys)), c.secondCounts);
    if (keys.empty()) {
      EXPECT_EQ(Verify(kList, bySecond, keys).error().message(),
                "updates: no release key to check against");
    } else if (!c.firstCounts) {
      EXPECT_EQ(Verify(kList, byFirst, keys).error().message(),
                "updates: the list isn't signed by the release key");
    }
  }
}

TEST_F(Keys, VerifyFailures) {
  std::string sig = SignText(kList, first);
  auto raw = Sign(kList, first.Private);
  ASSERT_TRUE(raw);
  std::string raw_text = ToText(*raw);
  std::string unpadded = Base64Encode(raw_text);
  while (unpadded.back() == '=') unpadded.pop_back();
  Key wrong_length_first(first.Public.begin(), first.Public.end() - 1);

  struct {
    const char* name;
    std::string list, sig;
    std::vector<Key> keys;
    std::string want;
  } cases[] = {
      {"no keys", kList, sig, {}, "updates: no release key to check against"},
      {"no keys, even with bad signature",
       kList,
       "x",
       {},
       "updates: no release key to check against"},
      {"empty signature", kList, "", {first.Public}, "updates: the signature isn't one"},
      {"no padding", kList, unpadded, {first.Public}, "updates: the signature isn't one"},
      {"63 bytes",
       kList,
       Base64Encode(raw_text.substr(0, 63)),
       {first.Public},
       "updates: the signature isn't one"},
      {"65 bytes",
       kList,
       Base64Encode(raw_text + "x"),
       {first.Public},
       "updates: the signature isn't one"},
      {"raw bytes", kList, raw_text, {first.Public}, "updates: the signature isn't one"},
      {"wrong key",
       kList,
       sig,
       {second.Public},
       "updates: the list isn't signed by the release key"},
      {"only keys of wrong length",
       kList,
       sig,
       {wrong_length_first, Key(33, 0)},
       "updates: the list isn't signed by the release key"},
      {"trailing line break added",
       kList + "\n",
       sig,
       {first.Public},
       "updates: the list isn't signed by the release key"},
      {"one byte changed",
       std::string(kList).replace(kList.find("1.2.0"), 1, "9"),
       sig,
       {first.Public},
       "updates: the list isn't signed by the release key"},
      {"other signature of same size",
       kList,
       SignText("other", first),
       {first.Public},
       "updates: the list isn't signed by the release key"},
  };
  for (const auto& c : cases) {
    auto m = Verify(c.list, c.sig, c.keys);
    ASSERT_FALSE(m) << c.name;
    EXPECT_EQ(m.error().message(), c.want) << c.name;
  }
  // The URL-safe alphabet: RFC 8032's first signature has a "+" in it.
  Key rfc_key = *DecodeKey("11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=");
  std::string rfc_sig =
      "5VZDAMNgrHKQhuLMgG6CioSHfx645dl02HPgZSJJAVVfuIIVkKM7rMYeOXAc+bRr0lv18FlbviRlUUFDjnoQCw==";
  EXPECT_EQ(Verify("", rfc_sig, {rfc_key}).error().message(),
            "updates: read the list: " + ReadManifest("").error().message());
  std::string rfc_url_safe = rfc_sig;
  rfc_url_safe.replace(rfc_url_safe.find('+'), 1, "-");
  EXPECT_EQ(Verify("", rfc_url_safe, {rfc_key}).error().message(),
            "updates: the signature isn't one");
}

TEST_F(Keys, VerifyReadsAndChecksOnlyAfterSignature) {
  // Not JSON, correctly signed: the reader's error is wrapped and kept.
  std::string not_json = "{\"version\": ";
  auto m = Verify(not_json, SignText(not_json, first), {first.Public});
  ASSERT_FALSE(m);
  EXPECT_TRUE(m.error().message().starts_with("updates: read the list: json: "))
      << m.error().message();
  EXPECT_TRUE(m.error().cause());
  EXPECT_EQ(m.error().message(), "updates: read the list: " + m.error().cause().message());
  // Not JSON and unsigned: the signature is checked first.
  EXPECT_EQ(Verify(not_json, SignText(kList, first), {first.Public}).error().message(),
            "updates: the list isn't signed by the release key");
  // Wrong type.
  std::string typed = R"({"version": 12})";
  EXPECT_EQ(Verify(typed, SignText(typed, first), {first.Public}).error().message(),
            "updates: read the list: json: version: want a string, got number");
  // Valid JSON that breaks a rule of the release list: that rule's message, unchanged.
  std::string no_time = R"({"version": "1.0", "client": {}})";
  EXPECT_EQ(Verify(no_time, SignText(no_time, first), {first.Public}).error().message(),
            "updates: no release time");
  std::string ws = R"({"version": "1.0", "released": "2026-01-01T00:00:00Z", "server": "ws://x/"})";
  EXPECT_EQ(Verify(ws, SignText(ws, first), {first.Public}).error().message(),
            R"(updates: server "ws://x/" must be wss://)");
}

TEST_F(Keys, SizeLimitsOfTheServedFiles) {
  // The signature file as written is far below the updater's 1024-byte limit, and a list of
  // exactly the 65536-byte limit verifies like any other.
  EXPECT_LE(SignText(kList, first).size(), MaxSignatureSize);
  std::string big = kList;
  big.insert(big.find("\"client\""), "\"pad\": \"\", ");
  big.insert(big.find("\"pad\": \"") + 8, std::string(MaxListSize - big.size(), 'p'));
  ASSERT_EQ(big.size(), MaxListSize);
  auto m = Verify(big, SignText(big, first), {first.Public});
  ASSERT_TRUE(m) << m.error().message();
  EXPECT_EQ(m->Version, "1.2.0");
}

TEST_F(Keys, SignatureMatchesRfc8032) {
  // RFC 8032 section 7.1, test 1: empty message.
  auto seed = Base64Decode("nWGxne/9WmC6hEr0kuwsxERJxWl7MmkZcDusAxyuf2A=");
  ASSERT_TRUE(seed);
  auto pub = PublicKey(*seed);
  ASSERT_TRUE(pub);
  EXPECT_EQ(EncodeKey(*pub), "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=");
  auto sig = Sign("", *seed);
  ASSERT_TRUE(sig);
  EXPECT_EQ(
      Base64Encode(ToText(*sig)),
      "5VZDAMNgrHKQhuLMgG6CioSHfx645dl02HPgZSJJAVVfuIIVkKM7rMYeOXAc+bRr0lv18FlbviRlUUFDjnoQCw==");
}

TEST_F(Keys, PrivateKeyFile) {
  std::string pem = EncodePrivateKey(first.Private);
  EXPECT_TRUE(pem.starts_with("-----BEGIN PRIVATE KEY-----\n")) << pem;
  auto seed = DecodePrivateKey(pem);
  ASSERT_TRUE(seed);
  EXPECT_EQ(*seed, first.Private);
  EXPECT_EQ(*PublicKey(*seed), first.Public);
  for (const std::string& bad : {std::string(""), std::string("junk"), EncodeKey(first.Public),
                                 pem.substr(0, pem.size() / 2)}) {
    auto s = DecodePrivateKey(bad);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().message(), "updates: not an Ed25519 private key");
  }
  EXPECT_FALSE(Sign("x", Bytes(31, 0)));
  EXPECT_FALSE(PublicKey(Bytes{}));
}

TEST(Sha256, KnownDigests) {
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex("test"), "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
  Sha256 h;
  h.Write("te");
  EXPECT_EQ(h.HexSum(), Sha256Hex("te"));
  h.Write("st");
  EXPECT_EQ(h.HexSum(), Sha256Hex("test"));
}

}  // namespace
}  // namespace kestrel::updates
