// Release keys, signatures and signed lists; Ed25519 and SHA-256 through OpenSSL 3.
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>

#include <algorithm>

#include "shared/updates/updates.hpp"

namespace kestrel::updates {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;
using Bio = std::unique_ptr<BIO, BioFree>;

// An OpenSSL failure as an error; the library's queue is emptied so that no later call sees it.
Error SslError(const char* what) {
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return Errorf("updates: %s failed", what);
  char buf[256];
  ERR_error_string_n(code, buf, sizeof buf);
  return Errorf("updates: %s: %s", what, buf);
}

Pkey PrivateKeyFromSeed(const Bytes& seed) {
  if (seed.size() != SeedSize) return nullptr;
  return Pkey(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size()));
}

// Ed25519 verification of message under a 32-byte key.
bool VerifyWith(const Key& key, const Bytes& sig, std::string_view message) {
  Pkey pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
  MdCtx ctx(EVP_MD_CTX_new());
  bool ok =
      pkey && ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) == 1 &&
      EVP_DigestVerify(ctx.get(), sig.data(), sig.size(),
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
  ERR_clear_error();
  return ok;
}

}  // namespace

std::string Base64Encode(std::string_view data) {
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  std::size_t i = 0;
  auto byte = [&](std::size_t k) {
    return static_cast<unsigned>(static_cast<unsigned char>(data[k]));
  };
  for (; i + 3 <= data.size(); i += 3) {
    unsigned v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    out += kAlphabet[v >> 6 & 63];
    out += kAlphabet[v & 63];
  }
  if (data.size() - i == 1) {
    unsigned v = byte(i) << 16;
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    out += "==";
  } else if (data.size() - i == 2) {
    unsigned v = byte(i) << 16 | byte(i + 1) << 8;
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    out += kAlphabet[v >> 6 & 63];
    out += '=';
  }
  return out;
}

Result<Bytes> Base64Decode(std::string_view text) {
  const Error bad = Error::New("illegal base64 data");
  // Line breaks are skipped wherever they stand, as standard decoders do: a signature wrapped
  // by a base64 tool (64 characters a line) is still the same signature.
  std::string s;
  s.reserve(text.size());
  for (char c : text) {
    if (c != '\r' && c != '\n') s += c;
  }
  if (s.size() % 4 != 0) return Fail(bad);
  std::size_t pad = s.ends_with("==") ? 2 : s.ends_with("=") ? 1 : 0;
  Bytes out;
  out.reserve(s.size() / 4 * 3);
  for (std::size_t i = 0; i < s.size(); i += 4) {
    bool last = i + 4 == s.size();
    std::size_t n = last ? 4 - pad : 4;  // data characters in this quantum
    unsigned v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      int d = k < n ? Base64Value(s[i + k]) : 0;
      if (d < 0) return Fail(bad);  // includes "=" anywhere but the end
      v = v << 6 | static_cast<unsigned>(d);
    }
    // The bits past the last whole byte must be zero: one text per byte string.
    if ((n == 2 && (v & 0xFFFF) != 0) || (n == 3 && (v & 0xFF) != 0)) return Fail(bad);
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    if (n >= 3) out.push_back(static_cast<std::uint8_t>(v >> 8));
    if (n >= 4) out.push_back(static_cast<std::uint8_t>(v));
  }
  return out;
}

Result<Key> DecodeKey(std::string_view text) {
  auto bytes = Base64Decode(TrimSpace(text));
  if (!bytes || bytes->size() != KeySize) {
    return Fail(Error::New("updates: not a release public key"));
  }
  return *bytes;
}

std::vector<Key> KeysFromText(std::string_view text) {
  std::vector<Key> keys;
  while (true) {
    auto end = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, end);
    if (auto key = DecodeKey(line.substr(0, line.find('#')))) keys.push_back(std::move(*key));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return keys;
}

std::vector<Key> WithoutRevoked(std::vector<Key> keys, const std::vector<Key>& revoked) {
  std::erase_if(keys, [&](const Key& k) {
    return std::find(revoked.begin(), revoked.end(), k) != revoked.end();
  });
  return keys;
}

std::string EncodeKey(const Key& key) {
  return Base64Encode(std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
}

Result<Manifest> Verify(std::string_view list, std::string_view signature,
                        const std::vector<Key>& keys) {
  if (keys.empty()) return Fail(Error::New("updates: no release key to check against"));
  auto sig = Base64Decode(TrimSpace(signature));
  if (!sig || sig->size() != SignatureSize) {
    return Fail(Error::New("updates: the signature isn't one"));
  }
  bool signed_ok = false;
  for (const Key& key : keys) {
    if (key.size() != KeySize) continue;
    if (VerifyWith(key, *sig, list)) {
      signed_ok = true;
      break;
    }
  }
  if (!signed_ok) return Fail(Error::New("updates: the list isn't signed by the release key"));
  auto m = ReadManifest(list);
  if (!m) return Fail(Wrap("updates: read the list", m.error()));
  if (Error e = m->Check()) return Fail(e);
  return m;
}

// --- Publishing ---

Result<KeyPair> GenerateKey() {
  KeyPair kp;
  kp.Private.resize(SeedSize);
  if (RAND_priv_bytes(kp.Private.data(), static_cast<int>(SeedSize)) != 1) {
    return Fail(SslError("make a key"));
  }
  auto pub = PublicKey(kp.Private);
  if (!pub) {
    OPENSSL_cleanse(kp.Private.data(), kp.Private.size());
    return Fail(pub.error());
  }
  kp.Public = std::move(*pub);
  return kp;
}

Result<Key> PublicKey(const Bytes& seed) {
  Pkey pkey = PrivateKeyFromSeed(seed);
  if (!pkey) return Fail(SslError("read the private key"));
  Key pub(KeySize);
  std::size_t len = pub.size();
  if (EVP_PKEY_get_raw_public_key(pkey.get(), pub.data(), &len) != 1 || len != KeySize) {
    return Fail(SslError("derive the public key"));
  }
  return pub;
}

Result<Bytes> Sign(std::string_view message, const Bytes& seed) {
  Pkey pkey = PrivateKeyFromSeed(seed);
  if (!pkey) return Fail(SslError("read the private key"));
  MdCtx ctx(EVP_MD_CTX_new());
  Bytes sig(SignatureSize);
  std::size_t len = sig.size();
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1 ||
      EVP_DigestSign(ctx.get(), sig.data(), &len,
                     reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1 ||
      len != SignatureSize) {
    return Fail(SslError("sign"));
  }
  return sig;
}

Result<std::string> SignatureText(std::string_view message, const Bytes& seed) {
  auto sig = Sign(message, seed);
  if (!sig) return Fail(sig.error());
  return Base64Encode(std::string_view(reinterpret_cast<const char*>(sig->data()), sig->size())) +
         "\n";
}

std::string EncodePrivateKey(const Bytes& seed) {
  Pkey pkey = PrivateKeyFromSeed(seed);
  Bio bio(BIO_new(BIO_s_secmem()));
  if (!bio) bio.reset(BIO_new(BIO_s_mem()));
  std::string out;
  if (pkey && bio &&
      PEM_write_bio_PrivateKey(bio.get(), pkey.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1) {
    char* data = nullptr;
    long n = BIO_get_mem_data(bio.get(), &data);
    if (n > 0) out.assign(data, static_cast<std::size_t>(n));
  }
  ERR_clear_error();
  return out;
}

Result<Bytes> DecodePrivateKey(std::string_view pem) {
  const Error bad = Error::New("updates: not an Ed25519 private key");
  Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return Fail(bad);
  Pkey pkey(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
  ERR_clear_error();
  if (!pkey || EVP_PKEY_get_id(pkey.get()) != EVP_PKEY_ED25519) return Fail(bad);
  Bytes seed(SeedSize);
  std::size_t len = seed.size();
  if (EVP_PKEY_get_raw_private_key(pkey.get(), seed.data(), &len) != 1 || len != SeedSize) {
    ERR_clear_error();
    OPENSSL_cleanse(seed.data(), seed.size());
    return Fail(bad);
  }
  return seed;
}

// --- SHA-256 ---

struct Sha256::State {
  MdCtx ctx;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  state_->ctx.reset(EVP_MD_CTX_new());
  if (state_->ctx) EVP_DigestInit_ex(state_->ctx.get(), EVP_sha256(), nullptr);
}

Sha256::~Sha256() = default;

void Sha256::Write(const void* data, std::size_t n) {
  if (state_->ctx && n > 0) EVP_DigestUpdate(state_->ctx.get(), data, n);
}

std::string Sha256::HexSum() const {
  static const char kHex[] = "0123456789abcdef";
  MdCtx copy(EVP_MD_CTX_new());
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (!copy || !state_->ctx || EVP_MD_CTX_copy_ex(copy.get(), state_->ctx.get()) != 1 ||
      EVP_DigestFinal_ex(copy.get(), md, &len) != 1) {
    ERR_clear_error();
    return {};
  }
  std::string out;
  for (unsigned int i = 0; i < len; ++i) {
    out += kHex[md[i] >> 4];
    out += kHex[md[i] & 15];
  }
  return out;
}

std::string Sha256Hex(std::string_view data) {
  Sha256 h;
  h.Write(data);
  return h.HexSum();
}

}  // namespace kestrel::updates
