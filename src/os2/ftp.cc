// ftpget on libcurl.
//
// libcurl is opened with dlopen at the first transfer, so the stub runs
// (without FTP) where it is missing and its start-up never pays for loading
// it: asking whether FTPAPI is there only looks for the library's file. The host and remote path come from the update
// server's own file, so they are checked and escaped before they become a
// URL: a host is a plain name, address or [v6 address] with an optional port
// (no "user@" or path tricks), and every byte of the path outside the plain
// set is percent-encoded (control characters are refused outright). Only the
// ftp protocol is allowed. The transfer goes into a temporary file beside the
// local file, which replaces (or, for "a", extends) it only when complete;
// the temporary file is registered so that the end of the process removes
// it when a transfer is cut short by the user leaving.
#include "os2/ftp.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "os2/attr_store.h"
#include "os2/machine.h"
#include "os2/path_resolve.h"
#include "os2/temp_files.h"
#include "os2/write_guard.h"

namespace {

constexpr const char* kCurlLibrary = "libcurl.so.4";

struct CurlApi {
  bool ok = false;
  CURLcode (*global_init)(long) = nullptr;
  CURL* (*easy_init)() = nullptr;
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
  CURLcode (*easy_perform)(CURL*) = nullptr;
  void (*easy_cleanup)(CURL*) = nullptr;
  const char* (*easy_strerror)(CURLcode) = nullptr;
  curl_slist* (*slist_append)(curl_slist*, const char*) = nullptr;
  void (*slist_free_all)(curl_slist*) = nullptr;
};

template <typename F>
bool Bind(void* lib, const char* name, F& fn) {
  fn = reinterpret_cast<F>(::dlsym(lib, name));
  return fn != nullptr;
}

// Loaded once and kept for the life of the process: libcurl's global state
// must not be torn down under a running transfer.
const CurlApi& Curl() {
  static const CurlApi api = [] {
    CurlApi a;
    void* lib = ::dlopen(kCurlLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!lib) return a;
    a.ok = Bind(lib, "curl_global_init", a.global_init) && Bind(lib, "curl_easy_init", a.easy_init) &&
           Bind(lib, "curl_easy_setopt", a.easy_setopt) &&
           Bind(lib, "curl_easy_perform", a.easy_perform) &&
           Bind(lib, "curl_easy_cleanup", a.easy_cleanup) &&
           Bind(lib, "curl_easy_strerror", a.easy_strerror) &&
           Bind(lib, "curl_slist_append", a.slist_append) &&
           Bind(lib, "curl_slist_free_all", a.slist_free_all);
    if (a.ok) a.ok = a.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return a;
  }();
  return api;
}

thread_local std::string gLastError;

int Fail(const std::string& why) {
  gLastError = why;
  return -1;
}

bool PlainHostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

bool ValidHost(const std::string& host) {
  size_t i = 0;
  if (!host.empty() && host[0] == '[') {
    size_t close = host.find(']');
    if (close == std::string::npos || close < 2) return false;
    for (size_t k = 1; k < close; ++k) {
      char c = host[k];
      if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.')) return false;
    }
    i = close + 1;
  } else {
    while (i < host.size() && PlainHostChar(host[i])) ++i;
    if (i == 0) return false;
  }
  if (i == host.size()) return true;
  if (host[i] != ':' || i + 1 == host.size() || host.size() - i > 6) return false;
  for (++i; i < host.size(); ++i)
    if (host[i] < '0' || host[i] > '9') return false;
  return true;
}

// "/update/doroz2.ini" -> "/%2Fupdate/doroz2.ini": the path is absolute on
// the server, not relative to the login folder.
bool EncodePath(const std::string& path, std::string& out) {
  static const char* kHex = "0123456789ABCDEF";
  out = "/";
  size_t start = 0;
  if (path[0] == '/') {
    out += "%2F";
    start = 1;
  }
  for (size_t i = start; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (c < 0x20 || c == 0x7F) return false;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        std::strchr("-._~/", c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return true;
}

size_t WriteToFile(char* data, size_t size, size_t count, void* file) {
  return std::fwrite(data, size, count, static_cast<std::FILE*>(file));
}

bool CopyInto(const std::string& from, std::FILE* to) {
  std::FILE* in = std::fopen(from.c_str(), "rbe");
  if (!in) return false;
  char buf[65536];
  size_t n;
  bool ok = true;
  while (ok && (n = std::fread(buf, 1, sizeof buf, in)) > 0) ok = std::fwrite(buf, 1, n, to) == n;
  ok = ok && !std::ferror(in);
  std::fclose(in);
  return ok;
}

}  // namespace

bool FtpLibraryLoadable() { return Curl().ok; }

namespace {

bool IsFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Where the dynamic loader would find the library: LD_LIBRARY_PATH, its
// cache, the standard folders. Only names are looked at, nothing is mapped.
bool FindLibraryFile(const char* name) {
  const std::string slashName = std::string("/") + name;
  if (const char* env = std::getenv("LD_LIBRARY_PATH")) {
    std::string dirs = env;
    for (size_t i = 0; i <= dirs.size();) {
      size_t j = dirs.find(':', i);
      if (j == std::string::npos) j = dirs.size();
      if (j > i && IsFile(dirs.substr(i, j - i) + slashName)) return true;
      i = j + 1;
    }
  }
  if (std::FILE* cache = std::fopen("/etc/ld.so.cache", "rbe")) {
    // The cache's string table holds every library's full path, each ended
    // by a NUL; a bounded read is plenty for any real cache.
    std::string bytes(4u << 20, '\0');
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), cache));
    std::fclose(cache);
    const std::string needle = slashName + '\0';
    for (size_t at = bytes.find(needle); at != std::string::npos; at = bytes.find(needle, at + 1)) {
      size_t start = bytes.rfind('\0', at);
      start = start == std::string::npos ? 0 : start + 1;
      if (IsFile(bytes.substr(start, at - start) + slashName)) return true;
    }
  }
  for (const char* dir : {"/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu", "/lib64",
                          "/usr/lib64", "/lib", "/usr/lib", "/usr/local/lib"})
    if (IsFile(std::string(dir) + slashName)) return true;
  return false;
}

}  // namespace

bool FtpLibraryPresent() {
  static const bool present = [] {
    if (void* loaded = ::dlopen(kCurlLibrary, RTLD_LAZY | RTLD_NOLOAD)) {
      ::dlclose(loaded);
      return true;
    }
    return FindLibraryFile(kCurlLibrary);
  }();
  return present;
}


std::string FtpLastError() { return gLastError; }

int ftpget(const char* host, const char* user, const char* password, const char* account,
           const char* localFile, const char* remoteFile, const char* mode, int type) {
  gLastError.clear();
  if (!host || !user || !localFile || !remoteFile || !mode) return Fail("missing argument");
  if (!ValidHost(host)) return Fail("bad host name");
  if (!*remoteFile) return Fail("empty remote file name");
  bool append = mode[0] == 'a';
  if ((mode[0] != 'w' && mode[0] != 'a') || mode[1] != '\0') return Fail("bad mode");
  if (type != 1 && type != 3) return Fail("unsupported transfer type");
  std::string url = std::string("ftp://") + host, path;
  if (!EncodePath(remoteFile, path)) return Fail("control character in remote file name");
  url += path;

  const CurlApi& curl = Curl();
  if (!curl.ok) return Fail("no FTP library");

  ResolvedPath local;
  if (ResolveOs2Path(localFile, local) != NO_ERROR) return Fail("bad local file name");
  if (!local.parentExists) return Fail("local folder does not exist");
  struct stat st {};
  bool exists = local.exists && ::stat(local.host.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return Fail("local name is not a file");
  if (exists && CheckWritable(local) != NO_ERROR) return Fail("local file is read-only or in use");

  std::string tmp;
  const int fd = CreateTempFileBeside(local.host, ".quivox-ftp-", tmp);
  if (fd < 0) return Fail(std::string("cannot create a temporary file: ") + std::strerror(errno));
  std::FILE* out = ::fdopen(fd, "wb");
  if (!out) {
    ::close(fd);
    RemoveTempFile(tmp);
    return Fail("cannot open a temporary file");
  }
  if (append && exists && !CopyInto(local.host, out)) {
    std::fclose(out);
    RemoveTempFile(tmp);
    return Fail("cannot read the local file to append to");
  }

  CURL* h = curl.easy_init();
  if (!h) {
    std::fclose(out);
    RemoveTempFile(tmp);
    return Fail("cannot start a transfer");
  }
  curl_slist* connectTo = nullptr;
  const std::string& mapping = CurrentMachine().ftpConnectTo;
  if (!mapping.empty()) connectTo = curl.slist_append(nullptr, mapping.c_str());
  curl.easy_setopt(h, CURLOPT_URL, url.c_str());
  curl.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
  curl.easy_setopt(h, CURLOPT_USERNAME, user);
  curl.easy_setopt(h, CURLOPT_PASSWORD, password ? password : "");
  if (account && *account) curl.easy_setopt(h, CURLOPT_FTP_ACCOUNT, account);
  if (connectTo) curl.easy_setopt(h, CURLOPT_CONNECT_TO, connectTo);
  curl.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl.easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 10L);
  // A whole installer over a slow line may take a while; a stalled one not.
  curl.easy_setopt(h, CURLOPT_TIMEOUT, 3600L);
  curl.easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl.easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 60L);
  curl.easy_setopt(h, CURLOPT_TRANSFERTEXT, type == 1 ? 1L : 0L);
  curl.easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteToFile);
  curl.easy_setopt(h, CURLOPT_WRITEDATA, out);
  CURLcode code = curl.easy_perform(h);
  curl.easy_cleanup(h);
  if (connectTo) curl.slist_free_all(connectTo);

  bool written = std::fflush(out) == 0 && !std::ferror(out);
  written = (std::fclose(out) == 0) && written;
  if (code != CURLE_OK || !written) {
    RemoveTempFile(tmp);
    if (code != CURLE_OK)
      return Fail("transfer failed (" + std::to_string(code) + "): " + curl.easy_strerror(code));
    return Fail("cannot write the local file");
  }
  ::chmod(tmp.c_str(), exists ? (st.st_mode & 07777) : 0644);
  if (const int e = PlaceTempFile(tmp, local.host); e != 0) {
    return Fail(std::string("cannot put the local file in place: ") + std::strerror(e));
  }
  if (!exists) ForgetStoredInfo(local);
  return 0;
}
