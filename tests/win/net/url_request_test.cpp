// Web requests against a small server on the loopback interface, run in a thread of the test: what
// each transport sends, how replies, redirects and silent servers end, and the time-outs.
#include "lib/net/url_request_win.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace mv {
namespace {

// Serves one scripted reply per connection, in order, and records every request it received. An
// empty reply means: accept, read the request, then say nothing until the test ends.
class LoopbackServer {
 public:
  explicit LoopbackServer(std::vector<std::string> replies) : replies_(std::move(replies)) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;  // a free port
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 4);
    int length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackServer() {
    SetEvent(stop_);
    closesocket(listener_);
    thread_.join();
    CloseHandle(stop_);
    WSACleanup();
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::uint16_t port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // The requests received so far (complete once the client's call has returned).
  const std::vector<std::string>& requests() const { return requests_; }

 private:
  void Serve() {
    for (const std::string& reply : replies_) {
      const SOCKET s = accept(listener_, nullptr, nullptr);
      if (s == INVALID_SOCKET) return;
      requests_.push_back(ReadRequest(s));
      if (reply.empty()) {
        WaitForSingleObject(stop_, 30000);
      } else {
        send(s, reply.data(), static_cast<int>(reply.size()), 0);
        shutdown(s, SD_SEND);
      }
      closesocket(s);
    }
  }

  // The head up to its empty line and as many body bytes as its Content-Length says.
  static std::string ReadRequest(SOCKET s) {
    std::string text;
    char buffer[4096];
    std::size_t want = std::string::npos;
    while (want == std::string::npos || text.size() < want) {
      const int n = recv(s, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
      const std::size_t head_end = text.find("\r\n\r\n");
      if (want == std::string::npos && head_end != std::string::npos) {
        std::size_t length = 0;
        for (const char* name : {"Content-Length: ", "content-length: "}) {
          const std::size_t at = text.find(name);
          if (at != std::string::npos && at < head_end) length = std::stoul(text.substr(at + std::strlen(name)));
        }
        want = head_end + 4 + length;
      }
    }
    return text;
  }

  std::vector<std::string> replies_;
  SOCKET listener_ = INVALID_SOCKET;
  std::uint16_t port_ = 0;
  HANDLE stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::vector<std::string> requests_;
  std::thread thread_;
};

HttpRequest Get(const std::string& address) {
  HttpRequest request;
  request.url = *ParseUrl(address);
  return request;
}

TEST(UrlRequest, TheBuiltInClientSendsItsHeadersAndReadsTheStatus) {
  LoopbackServer server({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
                         "HTTP/1.1 403 Forbidden\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nno!\r\n0\r\n\r\n"});
  EXPECT_EQ(BuiltInRequest(Get(server.base() + "/n?v=1")), 200);
  EXPECT_EQ(BuiltInRequest(Get(server.base() + "/other")), 403);
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(server.requests()[0], "GET /n?v=1 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                                      "\r\nUser-Agent: Vestra-K 22.0\r\nAccept-Encoding: identity\r\nConnection: close\r\n\r\n");
}

TEST(UrlRequest, RedirectsAreFollowedOnlyInPlainHttpAndOnlySoFar) {
  const std::string to_next = "HTTP/1.1 302 Found\r\nLocation: /next\r\nContent-Length: 0\r\n\r\n";
  {
    LoopbackServer server({to_next, "HTTP/1.1 204 No Content\r\n\r\n"});
    ProblemReport report{"Acme", "1.0", "Windows", false, "C:\\setup.exe", "It failed."};
    // A posted report that is redirected with 302 continues as GET without its body.
    EXPECT_EQ(BuiltInRequest(ProblemReportRequest(*ParseUrl(server.base() + "/report"), report)), 204);
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[0].rfind("POST /report HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(server.requests()[0].find("name=\"problems\"\r\n\r\nAcme 1.0\r\n"), std::string::npos);
    EXPECT_EQ(server.requests()[1].rfind("GET /next HTTP/1.1\r\n", 0), 0u) << server.requests()[1];
  }
  {
    // A redirect to https is not followed: its own status is the result.
    LoopbackServer server({"HTTP/1.1 301 Moved\r\nLocation: https://127.0.0.1/x\r\n\r\n"});
    EXPECT_EQ(BuiltInRequest(Get(server.base() + "/")), 301);
    EXPECT_EQ(server.requests().size(), 1u);
  }
  {
    // Endless redirects end after kMaxRedirects with the last one's status.
    LoopbackServer server(std::vector<std::string>(kMaxRedirects + 1, to_next));
    EXPECT_EQ(BuiltInRequest(Get(server.base() + "/")), 302);
    EXPECT_EQ(server.requests().size(), static_cast<std::size_t>(kMaxRedirects + 1));
  }
}

TEST(UrlRequest, SilentServersAndBrokenRepliesEndWithTheClientsCodes) {
  RequestLimits quick;
  quick.connect_ms = quick.send_ms = quick.receive_ms = 500;
  {
    LoopbackServer server({""});
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(BuiltInRequest(Get(server.base() + "/"), quick), kUrlNotConnected);
    EXPECT_LT(GetTickCount64() - start, 10000u) << "the receive time-out ends the wait";
  }
  {
    LoopbackServer server({""});
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(InternetRequest(Get(server.base() + "/"), L"mvsetup", quick), 0);
    EXPECT_LT(GetTickCount64() - start, 10000u) << "the Windows Internet functions' receive time-out ends the wait";
  }
  {
    LoopbackServer server({"SSH-2.0-OpenSSH_9.0\r\n\r\n", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort"});
    EXPECT_EQ(BuiltInRequest(Get(server.base() + "/")), kUrlUnreadableReply);
    // The status counts once the headers are in, even when the body is cut short.
    EXPECT_EQ(BuiltInRequest(Get(server.base() + "/")), 200);
  }
  std::uint16_t closed_port = 0;
  { closed_port = LoopbackServer({}).port(); }
  EXPECT_EQ(BuiltInRequest(Get("http://127.0.0.1:" + std::to_string(closed_port) + "/"), quick), kUrlNotConnected);
  // Cancelled through the progress callback at its first stage.
  std::vector<std::string> stages;
  EXPECT_EQ(BuiltInRequest(Get("http://127.0.0.1:1/"), quick,
                           [&](const char* stage) {
                             stages.push_back(stage);
                             return false;
                           }),
            kUrlCancelled);
  EXPECT_EQ(stages, std::vector<std::string>{"Resolving..."});
}

TEST(UrlRequest, RequestUrlTriesTheInternetFunctionsFirst) {
  RequestOptions options;
  options.agent = L"mvsetup";
  EXPECT_EQ(RequestUrl("not an address", options), kUrlInvalid);
  EXPECT_EQ(RequestUrl("ftp://127.0.0.1/", options), kUrlInvalid);
  {
    LoopbackServer server({"HTTP/1.0 202 Accepted\r\nContent-Length: 0\r\n\r\n"});
    EXPECT_EQ(RequestUrl(server.base() + "/first", options), 202);
    ASSERT_EQ(server.requests().size(), 1u);
    // The Windows Internet functions asked, in HTTP/1.0 with the program's name as the agent.
    EXPECT_EQ(server.requests()[0].rfind("GET /first HTTP/1.0\r\n", 0), 0u) << server.requests()[0];
    EXPECT_NE(server.requests()[0].find("User-Agent: mvsetup\r\n"), std::string::npos) << server.requests()[0];
  }
  {
    options.internet_functions = false;
    LoopbackServer server({"HTTP/1.1 200 OK\r\n\r\n"});
    EXPECT_EQ(RequestUrl(server.base() + "/second", options), 200);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].rfind("GET /second HTTP/1.1\r\n", 0), 0u) << server.requests()[0];
  }
  {
    // An https address is never sent in plain text: the built-in client does not take it.
    LoopbackServer server({"HTTP/1.1 200 OK\r\n\r\n"});
    EXPECT_LT(RequestUrl("https://127.0.0.1:" + std::to_string(server.port()) + "/secret", options), 1);
    EXPECT_TRUE(server.requests().empty());
  }
}

}  // namespace
}  // namespace mv
