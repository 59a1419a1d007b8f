// Installing a release: each file streams to a temporary file beside its destination while its
// SHA-256 and size are computed, and is renamed into place only once both match the list.
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>

#include "client/updater/internal.hpp"
#include "client/updater/writer.hpp"

namespace kestrel::updater {

namespace {

// Downloads in progress are named this, followed by random characters.
constexpr std::string_view kDownloadPrefix = ".download-";

// removeStale deletes the downloads in dir that a launcher ended mid-download left behind. A
// download lasts at most DownloadTimeout, so an older file belongs to no download still running,
// in this process or another.
void removeStale(const std::string& dir) {
  auto cutoff = std::filesystem::file_time_type::clock::now() - DownloadTimeout;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code entry_ec;
    if (!it->path().filename().string().starts_with(kDownloadPrefix) ||
        !it->is_regular_file(entry_ec) || it->is_symlink(entry_ec))
      continue;
    auto modified = it->last_write_time(entry_ec);
    if (!entry_ec && modified < cutoff) std::filesystem::remove(it->path(), entry_ec);
  }
}

// counting: bytes streamed so far, reported after every chunk.
struct counting {
  std::int64_t done = 0;
  std::int64_t total = 0;
  const Progress* progress = nullptr;
  void Write(std::size_t n) {
    done += std::int64_t(n);
    if (progress != nullptr && *progress) (*progress)(Report{.done = done, .total = total});
  }
};

// Streams a body into a temporary file in dir and a SHA-256 digest (on the writer's thread, in
// that order), and counts what has been written, stopping after limit bytes. The temporary file
// is removed unless it was renamed into place.
class FileSink : public BodySink {
 public:
  FileSink(std::string dir, std::int64_t limit, counting& count)
      : dir_(std::move(dir)), limit_(limit), count_(count), sha_(EVP_MD_CTX_new()) {}
  ~FileSink() override {
    writer_.reset();
    if (fd_ >= 0) ::close(fd_);
    if (!tmp_.empty()) ::unlink(tmp_.c_str());
    EVP_MD_CTX_free(sha_);
  }

  Error open() override {
    std::string pattern = dir_ + "/" + std::string(kDownloadPrefix) + "XXXXXX";
    // mkostemp creates the file exclusively, readable and writable by the owner only.
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) return SystemError("open", pattern, errno);
    tmp_ = pattern;
    if (sha_ == nullptr || EVP_DigestInit_ex(sha_, EVP_sha256(), nullptr) != 1)
      return Error::New("sha256: cannot start a digest");
    try {
      writer_ = std::make_unique<Writer>(fd_, tmp_, sha_);
    } catch (const std::exception& e) {  // no thread or no memory: never let it reach libcurl
      return Errorf("write %s: %s", tmp_.c_str(), LowerFirst(e.what()).c_str());
    }
    return {};
  }

  bool write(const char* data, std::size_t n) override {
    std::int64_t room = limit_ - streamed;
    if (std::int64_t(n) > room) n = std::size_t(room);
    if (!writer_->push(data, n)) {
      err = writer_->finish();
      return false;
    }
    streamed += std::int64_t(n);
    report();
    return streamed < limit_;
  }

  // close waits for the writer and closes the file; the file stays until install or
  // destruction. It is not flushed to disk before the rename: measured on a large file, that
  // makes the whole download about 40% slower.
  Error close() {
    if (fd_ < 0) return {};
    Error written = writer_ ? writer_->finish() : Error();
    if (!written) report();
    int rc = ::close(fd_);
    fd_ = -1;
    if (written) return written;
    if (rc != 0) return SystemError("close", tmp_, errno);
    return {};
  }

  std::string hexDigest() {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(sha_, md, &len) != 1) return "";
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < len; i++) {
      out += hex[md[i] >> 4];
      out += hex[md[i] & 15];
    }
    return out;
  }

  Error install(const std::string& dest) {
    if (::chmod(tmp_.c_str(), 0755) != 0) return SystemError("chmod", tmp_, errno);
    if (::rename(tmp_.c_str(), dest.c_str()) != 0) return SystemError("rename", tmp_, errno);
    tmp_.clear();
    return {};
  }

  bool opened() const { return !tmp_.empty(); }
  std::int64_t streamed = 0;  // bytes taken from the body

 private:
  // Progress counts bytes that are on their way to disk and in the digest.
  void report() {
    std::int64_t written = writer_->written();
    if (written > count_.done) count_.Write(std::size_t(written - count_.done));
  }

  std::string dir_;
  std::int64_t limit_;
  counting& count_;
  EVP_MD_CTX* sha_;
  int fd_ = -1;
  std::string tmp_;
  std::unique_ptr<Writer> writer_;
};

std::string folderOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

Result<std::vector<get>> Updater::files(const updates::Manifest& manifest) const {
  const std::string& v = manifest.Version;
  if (Kind != "2.5d") {
    auto it = manifest.Client.find(Platform);
    if (it == manifest.Client.end())
      return Fail(Errorf("updater: release %s has no client for %s", v.c_str(), Platform.c_str()));
    return std::vector<get>{{it->second, clientPath(v)}};
  }
  if (!manifest.Client25D) return Fail(Errorf("updater: release %s has no 2.5D client", v.c_str()));
  auto it = manifest.Client25D->Files.find(Platform);
  if (it == manifest.Client25D->Files.end())
    return Fail(
        Errorf("updater: release %s has no 2.5D client for %s", v.c_str(), Platform.c_str()));
  return std::vector<get>{{it->second, clientPath(v)}, {manifest.Client25D->Pack, packPath(v)}};
}

Error Updater::download(const Context& ctx, const std::string& address, const std::string& dest,
                        const Progress& progress, const std::string& name, std::int64_t size,
                        const std::string& digest) const {
  Context limited = ctx.WithTimeout(DownloadTimeout);
  counting count{0, size, &progress};
  FileSink sink(folderOf(dest), size + 1, count);
  Exchange ex = Transfer(limited, HTTP, address, sink);
  if (ex.parse) return ex.parse;
  if (ex.send) return Wrap("updater: download", ex.send);
  if (ex.status != 200)
    return Errorf("updater: download %s: %s", address.c_str(), ex.statusLine.c_str());
  if (!sink.opened() && ex.stream) return ex.stream;  // the temporary file could not be made
  Error closed = sink.close();
  if (ex.stream) return Wrap("updater: download", ex.stream);
  if (closed) return Wrap("updater: download", closed);
  if (sink.streamed != size)
    return Errorf("updater: %s is %lld bytes, not the %lld listed", name.c_str(),
                  static_cast<long long>(sink.streamed), static_cast<long long>(size));
  if (sink.hexDigest() != digest)
    return Errorf("updater: %s isn't the file listed (its SHA-256 differs)", name.c_str());
  return sink.install(dest);
}

Result<bool> Updater::Update(const Context& ctx, const updates::Manifest& manifest,
                             const Progress& progress) {
  const std::string& v = manifest.Version;
  std::string current = Installed();
  if (v == current) return false;
  if (!updates::Newer(v, current) || updates::Newer(Floor(), v)) return Fail(ErrOlder);
  // The version and the listed paths become folder names and addresses: never trust a list
  // that has not passed the release list rules, whoever built it.
  if (Error err = manifest.Check()) return Fail(err);
  auto gets = files(manifest);
  if (!gets) return Fail(gets.error());
  auto address = base();
  if (!address) return Fail(address.error());
  std::string folder = Dir + "/versions/" + v;
  if (Error err = MakeDirs(folder)) return Fail(err);
  removeStale(folder);

  std::int64_t total = 0;
  for (const get& g : *gets) total += g.file.Size;
  std::int64_t offset = 0;
  for (const get& g : *gets) {
    Progress adapter;
    if (progress) {
      adapter = [&progress, offset, total](const Report& r) {
        Report whole = r;
        whole.done = offset + r.done;
        whole.total = total;
        progress(whole);
      };
    }
    if (Error err = download(ctx, *address + g.file.File, g.dest, adapter, g.file.File, g.file.Size,
                             g.file.SHA256))
      return Fail(err);
    offset += g.file.Size;
  }
  if (Error err = setCurrent(v)) return Fail(err);
  prune(v);
  return true;
}

}  // namespace kestrel::updater
