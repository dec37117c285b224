/*
 * Tests the text the HTTP client builds: percent-encoding, expansion of %name% variables in
 * addresses, the problem report posted as a multipart form, and the exact request lines and
 * headers. Expected strings are compared byte for byte, CRLF line ends included.
 */
#include "lib/net/http_request.h"

#include <gtest/gtest.h>

#include <string>

namespace mv {
namespace {

TEST(HttpRequest, PercentEncodingKeepsOnlyUnreservedBytes) {
  struct Case {
    std::string text, encoded;
  } cases[] = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"1.0 beta", "1.0%20beta"},
      {"a&b=c?d/e#f%g+h", "a%26b%3Dc%3Fd%2Fe%23f%25g%2Bh"},
      {"\r\n", "%0D%0A"},
      {std::string("\0\xFF", 2), "%00%FF"},
      {"Windows 10 Pro (\xC3\xA9)", "Windows%2010%20Pro%20%28%C3%A9%29"},
  };
  // Every byte outside letters, digits and -._~ becomes %XX in upper-case hex, each byte of a
  // UTF-8 sequence on its own, so é is %C3%A9.
  for (const Case& c : cases) EXPECT_EQ(PercentEncode(c.text), c.encoded) << c.text;
}

TEST(HttpRequest, AddressVariablesAreReplacedOnceFromTheLeft) {
  AddressValues v;
  v.version = "1.2 beta";
  // The largest 64-bit value, showing the session is written in full decimal.
  v.session = 18446744073709551615ull;
  v.os = "100";
  v.os_major = "10";
  v.os_minor = "0";
  v.os_name = "Windows 10";
  v.os_description = "Windows 10 Pro & more";
  v.os_server = "0";
  struct Case {
    const char* address;
    const char* expanded;
  } cases[] = {
      {"http://h/i?v=%version%&s=%Session%", "http://h/i?v=1.2%20beta&s=18446744073709551615"},
      {"http://h/?o=%OS%.%OSMajor%.%OSMinor%&n=%OSName%&d=%OSDescription%&srv=%OSServer%",
       "http://h/?o=100.10.0&n=Windows%2010&d=Windows%2010%20Pro%20%26%20more&srv=0"},
      {"http://h/%20%version", "http://h/%20%version"},  // not a variable: left as it is
      {"http://h/%VERSION%", "http://h/%VERSION%"},      // names are matched exactly
      {"http://h/%%version%%", "http://h/%1.2%20beta%"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandAddress(c.address, v), c.expanded) << c.address;

  // A value holding a variable's name is not expanded again.
  v.version = "%Session%";
  // The inserted value is percent-encoded, so its % signs become %25 and no later step can read a
  // variable in it.
  EXPECT_EQ(ExpandAddress("%version%", v), "%25Session%25");
}

TEST(HttpRequest, TheProblemReportIsPostedAsAMultipartForm) {
  ProblemReport report{"Acme", "2.1", "Windows 10 Pro", true, "C:\\T\\setup.exe", "Disk full (\xE2\x82\xAC)."};
  EXPECT_EQ(ProblemReportText(report),
            "Acme 2.1\r\nInstaller version: 50.0\r\nOS: Windows 10 Pro\r\nAdmin rights: yes\r\n"
            "Filename: C:\\T\\setup.exe\r\n\r\nDisk full (\xE2\x82\xAC).");
  report.administrator = false;
  // With an empty version the first line holds only the name, with no trailing space.
  report.version.clear();
  EXPECT_EQ(ProblemReportText(report).substr(0, 6), "Acme\r\n");
  EXPECT_NE(ProblemReportText(report).find("\r\nAdmin rights: no\r\n"), std::string::npos);

  const HttpRequest request = ProblemReportRequest(*ParseUrl("http://h:81/report"), report);
  // The report text goes in one form-data part named "problems" between AaB03x boundaries.
  const std::string body = "--AaB03x\r\nContent-Disposition: form-data; name=\"problems\"\r\n\r\n" +
                           ProblemReportText(report) + "\r\n--AaB03x--\r\n";
  EXPECT_EQ(request.body, body);
  EXPECT_EQ(HttpRequestText(request),
            "POST /report HTTP/1.1\r\nHost: h:81\r\nUser-Agent: Vestra-K 22.0\r\nAccept-Encoding: identity\r\n"
            "Connection: close\r\nContent-Type: multipart/form-data; boundary=AaB03x\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\n\r\n" + body);
}

TEST(HttpRequest, TheBuiltInClientsRequestLines) {
  HttpRequest get;
  get.url = *ParseUrl("http://[::1]:8080/n?s=1");
  EXPECT_EQ(HttpRequestText(get),
            "GET /n?s=1 HTTP/1.1\r\nHost: [::1]:8080\r\nUser-Agent: Vestra-K 22.0\r\nAccept-Encoding: identity\r\n"
            "Connection: close\r\n\r\n");
  // The caller's own agent replaces the client's.
  HttpRequest head;
  head.verb = "HEAD";
  head.url = *ParseUrl("http://h/");
  // A caller's header named User-Agent in any case replaces the built-in one and follows the fixed
  // headers.
  head.headers = {"user-agent: Other 1.0"};
  EXPECT_EQ(HttpRequestText(head),
            "HEAD / HTTP/1.1\r\nHost: h\r\nAccept-Encoding: identity\r\nConnection: close\r\nuser-agent: Other 1.0\r\n\r\n");
}

}  // namespace
}  // namespace mv
