/*
 * Makes one web request through the Windows Internet functions or a built-in Winsock client.
 * RequestUrl parses the address, builds a problem-report, form or plain request, tries
 * InternetRequest when allowed, and for http falls back to BuiltInRequest when no status above 0
 * came. BuiltInRequest repeats Exchange for each redirect. Each Exchange resolves the host,
 * connects with a wait bounded by connect_ms, sends the whole request text, and feeds what it
 * receives to an HttpReplyReader until the reply is done, fails, is closed or passes whole_ms.
 * Small owning wrappers close sockets, address lists and internet handles on every return.
 */
#include "lib/net/url_request_win.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <wininet.h>

#include <optional>
#include <utility>
#include <vector>

#include "base/text.h"
#include "lib/net/http_response.h"
#include "lib/system_library_win.h"

namespace mv {

namespace {

// ---- The built-in client ----

class WinsockUse {
 public:
  // Startup and cleanup are paired per object: cleanup runs only when startup succeeded.
  WinsockUse() {
    WSADATA data;
    started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~WinsockUse() {
    if (started_) WSACleanup();
  }
  WinsockUse(const WinsockUse&) = delete;
  WinsockUse& operator=(const WinsockUse&) = delete;
  bool started() const { return started_; }

 private:
  bool started_ = false;
};

class UniqueSocket {
 public:
  UniqueSocket() = default;
  explicit UniqueSocket(SOCKET s) : s_(s) {}
  // The source is left invalid, so only one object closes the socket.
  UniqueSocket(UniqueSocket&& o) noexcept : s_(std::exchange(o.s_, INVALID_SOCKET)) {}
  UniqueSocket& operator=(UniqueSocket&& o) noexcept {
    if (this != &o) {
      reset();
      s_ = std::exchange(o.s_, INVALID_SOCKET);
    }
    return *this;
  }
  UniqueSocket(const UniqueSocket&) = delete;
  UniqueSocket& operator=(const UniqueSocket&) = delete;
  ~UniqueSocket() { reset(); }
  void reset() {
    if (s_ != INVALID_SOCKET) closesocket(s_);
    s_ = INVALID_SOCKET;
  }
  SOCKET get() const { return s_; }
  explicit operator bool() const { return s_ != INVALID_SOCKET; }

 private:
  SOCKET s_ = INVALID_SOCKET;
};

class AddressList {
 public:
  AddressList(const std::string& host, std::uint16_t port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    // On failure the list stays empty, Connect tries nothing, and Exchange returns
    // kUrlNotConnected.
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list_) != 0) list_ = nullptr;
  }
  ~AddressList() {
    if (list_) freeaddrinfo(list_);
  }
  AddressList(const AddressList&) = delete;
  AddressList& operator=(const AddressList&) = delete;
  const addrinfo* first() const { return list_; }

 private:
  addrinfo* list_ = nullptr;
};

// A connected socket to one of the addresses, each tried with the connect time-out.
UniqueSocket Connect(const AddressList& addresses, const RequestLimits& limits) {
  for (const addrinfo* a = addresses.first(); a; a = a->ai_next) {
    UniqueSocket s(socket(a->ai_family, a->ai_socktype, a->ai_protocol));
    if (!s) continue;
    // Non-blocking so connect returns at once with WSAEWOULDBLOCK and select can bound the wait;
    // any failed step moves on to the next address, and the socket is closed when `s` goes.
    u_long non_blocking = 1;
    if (ioctlsocket(s.get(), FIONBIO, &non_blocking) != 0) continue;
    if (connect(s.get(), a->ai_addr, static_cast<int>(a->ai_addrlen)) != 0) {
      if (WSAGetLastError() != WSAEWOULDBLOCK) continue;
      fd_set writable, failed;
      FD_ZERO(&writable);
      FD_ZERO(&failed);
      FD_SET(s.get(), &writable);
      FD_SET(s.get(), &failed);
      // 15000 ms gives 15 s and 0 µs; 2500 ms gives 2 s and 500000 µs.
      timeval wait{static_cast<long>(limits.connect_ms / 1000), static_cast<long>(limits.connect_ms % 1000) * 1000};
      // select's first argument is ignored on Windows; a refused connect shows only in `failed`,
      // so the writable check skips it, and SO_ERROR catches a late error.
      if (select(0, nullptr, &writable, &failed, &wait) != 1 || !FD_ISSET(s.get(), &writable)) continue;
      int error = 0;
      int length = sizeof error;
      if (getsockopt(s.get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0 || error != 0)
        continue;
    }
    // Back to blocking so the send and receive time-outs set next bound each send and recv.
    u_long blocking = 0;
    ioctlsocket(s.get(), FIONBIO, &blocking);
    const DWORD send_ms = limits.send_ms, receive_ms = limits.receive_ms;
    setsockopt(s.get(), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&send_ms), sizeof send_ms);
    setsockopt(s.get(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&receive_ms), sizeof receive_ms);
    return s;
  }
  return UniqueSocket();
}

bool SendAll(SOCKET s, std::string_view bytes) {
  while (!bytes.empty()) {
    // At most 64 KiB per call, so the length fits in an int; a partial send advances the view, and
    // 0 or an error ends with false.
    const int chunk = static_cast<int>(std::min<std::size_t>(bytes.size(), 64 * 1024));
    const int sent = send(s, bytes.data(), chunk, 0);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

bool IsRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One exchange on a new connection: the reader holds the reply, or the result is a client code.
int Exchange(const HttpRequest& request, const RequestLimits& limits, const RequestProgress& progress,
             HttpReplyReader& reader) {
  // Without a callback the request always goes on.
  const auto go_on = [&](const char* stage) { return !progress || progress(stage); };
  if (!go_on("Resolving...")) return kUrlCancelled;
  const AddressList addresses(request.url.host, request.url.port);
  if (!go_on("Connecting...")) return kUrlCancelled;
  const UniqueSocket s = Connect(addresses, limits);
  if (!s) return kUrlNotConnected;
  if (!SendAll(s.get(), HttpRequestText(request))) return kUrlSendFailed;
  if (!go_on("Receiving status...")) return kUrlCancelled;

  // The deadline is checked before each recv, so one recv may still wait up to receive_ms past it.
  const ULONGLONG deadline = GetTickCount64() + limits.whole_ms;
  const char* stage = "Receiving status...";
  char buffer[4096];
  bool cut = false;  // the reply ended early: the connection closed, failed or took too long
  while (!reader.done() && !reader.failed()) {
    // A passed deadline is taken as -1, the same as a failed recv.
    const int n = GetTickCount64() >= deadline ? -1 : recv(s.get(), buffer, sizeof buffer, 0);
    if (n <= 0) {
      // A close (0) lets the reader complete a body framed by the connection; an error, a time-out
      // or a failed Finish counts as cut.
      cut = n < 0 || reader.Finish() == HttpReplyReader::State::kFailed;
      break;
    }
    reader.Feed(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(buffer), static_cast<std::size_t>(n)));
    // The callback runs only when the stage changes: the first bytes holding a status line move to
    // "Receiving headers...", complete headers to "Downloading...".
    const char* now = reader.head_complete() ? "Downloading..." : reader.status() ? "Receiving headers..." : stage;
    if (now != stage && !go_on(stage = now)) return kUrlCancelled;
  }
  // The status counts once the headers are in, whatever becomes of the body.
  if (reader.head_complete()) return reader.status();
  // Without complete headers, a cut reply means no connection, and a reader that failed means an
  // unreadable reply.
  return cut ? kUrlNotConnected : kUrlUnreadableReply;
}

// ---- The Windows Internet functions ----

struct Internet {
  // Members start in declaration order, so the module is loaded before Get runs; if it fails to
  // load, every pointer is null and usable() is false.
  UniqueModule module = LoadSystemLibrary(L"wininet.dll");
  decltype(&::InternetOpenW) open = Get<decltype(&::InternetOpenW)>("InternetOpenW");
  decltype(&::InternetConnectW) connect = Get<decltype(&::InternetConnectW)>("InternetConnectW");
  decltype(&::HttpOpenRequestW) open_request = Get<decltype(&::HttpOpenRequestW)>("HttpOpenRequestW");
  decltype(&::HttpSendRequestW) send = Get<decltype(&::HttpSendRequestW)>("HttpSendRequestW");
  decltype(&::HttpQueryInfoW) query = Get<decltype(&::HttpQueryInfoW)>("HttpQueryInfoW");
  decltype(&::InternetSetOptionW) set_option = Get<decltype(&::InternetSetOptionW)>("InternetSetOptionW");
  decltype(&::InternetCloseHandle) close = Get<decltype(&::InternetCloseHandle)>("InternetCloseHandle");

  template <typename F>
  F Get(const char* name) {
    // The address goes through void* to become the typed function pointer.
    return module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module.get(), name))) : nullptr;
  }
  bool usable() const { return open && connect && open_request && send && query && set_option && close; }
};

class InternetHandle {
 public:
  // Holds a reference to `api`, which must outlive the handle; the static in InternetRequest does.
  InternetHandle(const Internet& api, HINTERNET h) : api_(api), h_(h) {}
  ~InternetHandle() {
    if (h_) api_.close(h_);
  }
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
  HINTERNET get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  const Internet& api_;
  HINTERNET h_;
};

// The UTF-16 code units are copied one by one into wchar_t, which is 16 bits on Windows.
std::wstring Wide(std::string_view utf8) {
  const std::u16string text = Utf8ToUtf16(utf8);
  return std::wstring(text.begin(), text.end());
}

}  // namespace

int BuiltInRequest(HttpRequest request, const RequestLimits& limits, const RequestProgress& progress) {
  // The built-in client has no TLS, so https gives 0.
  if (request.url.secure) return 0;
  if (request.verb.empty()) return kUrlNothingToSend;
  const WinsockUse winsock;
  if (!winsock.started()) return kUrlNotConnected;
  // The exchange with `redirects` at 5 returns its result, so at most five redirects are followed,
  // six exchanges in all.
  for (int redirects = 0;; ++redirects) {
    HttpReplyReader reader(request.verb == "HEAD");
    const int result = Exchange(request, limits, progress, reader);
    // When the headers are not complete, the result is the client's own code from Exchange.
    if (!reader.head_complete() || !IsRedirect(result) || redirects == kMaxRedirects) return result;
    const std::optional<Url> next = RedirectTarget(request.url, reader.location());
    // An unparsable Location or one leading to https returns the redirect's own status.
    if (!next || next->secure) return result;
    request.url = *next;
    // "POST" with 302 goes on as "GET" without body or headers; 307 and 308 keep verb and body.
    if (result == 303 || ((result == 301 || result == 302) && request.verb == "POST")) {
      request.verb = "GET";
      request.body.clear();
      request.headers.clear();
    }
  }
}

int InternetRequest(const HttpRequest& request, const std::wstring& agent, const RequestLimits& limits) {
  // A function-local static is set up once, even across threads, and its module stays loaded.
  static const Internet api;  // loaded on first use, kept for the run
  if (!api.usable()) return 0;
  // Each failure returns 0, which lets RequestUrl fall back to the built-in client for http.
  const InternetHandle session(api, api.open(agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!session) return 0;
  // The time-outs go on every handle: implementations differ in which one a request takes them from.
  const auto limit = [&](HINTERNET h) {
    DWORD connect_ms = limits.connect_ms, send_ms = limits.send_ms, receive_ms = limits.receive_ms;
    api.set_option(h, INTERNET_OPTION_CONNECT_TIMEOUT, &connect_ms, sizeof connect_ms);
    api.set_option(h, INTERNET_OPTION_SEND_TIMEOUT, &send_ms, sizeof send_ms);
    api.set_option(h, INTERNET_OPTION_RECEIVE_TIMEOUT, &receive_ms, sizeof receive_ms);
  };
  limit(session.get());
  const InternetHandle connection(api, api.connect(session.get(), Wide(request.url.host).c_str(), request.url.port,
                                                   nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection) return 0;
  // These flags keep the reply from the cache and the request from showing any UI.
  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE | INTERNET_FLAG_NO_UI;
  if (request.url.secure) flags |= INTERNET_FLAG_SECURE;
  const InternetHandle handle(api, api.open_request(connection.get(), Wide(request.verb).c_str(),
                                                    Wide(request.url.path).c_str(), L"HTTP/1.0", nullptr, nullptr,
                                                    flags, 0));
  if (!handle) return 0;
  limit(connection.get());
  limit(handle.get());
  std::wstring headers;
  // Each header ends in CRLF; the length is a count of wide characters.
  for (const std::string& header : request.headers) headers += Wide(header) + L"\r\n";
  // The function takes a non-const buffer, hence the const_cast; an empty body is passed as null.
  if (!api.send(handle.get(), headers.empty() ? nullptr : headers.c_str(), static_cast<DWORD>(headers.size()),
                request.body.empty() ? nullptr : const_cast<char*>(request.body.data()),
                static_cast<DWORD>(request.body.size())))
    return 0;
  DWORD status = 0, size = sizeof status;
  // The status is asked for as a number, into a DWORD of `size` bytes.
  if (!api.query(handle.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) return 0;
  return static_cast<int>(status);
}

int RequestUrl(std::string_view address, const RequestOptions& options) {
  const std::optional<Url> url = ParseUrl(address);
  if (!url) return kUrlInvalid;
  HttpRequest request;
  // A report takes precedence over form fields.
  if (options.report) {
    request = ProblemReportRequest(*url, *options.report);
  } else if (!options.form.empty()) {
    request = FormPostRequest(*url, options.form);
  } else {
    request.url = *url;
  }
  // A result below 1 means InternetRequest gave nothing or was skipped; only http then tries the
  // built-in client, and https keeps that result.
  int status = options.internet_functions ? InternetRequest(request, options.agent, options.limits) : 0;
  if (status < 1 && !url->secure) status = BuiltInRequest(request, options.limits, options.progress);
  return status;
}

}  // namespace mv
