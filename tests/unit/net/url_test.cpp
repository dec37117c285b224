/*
 * Tests ParseUrl, Url::HostHeader and RedirectTarget. Only http and https addresses are accepted,
 * with a host, an optional port from 1 to 65535 and a path that keeps the query but drops the
 * fragment; anything else, such as user info, spaces, control bytes or overlong text, yields no
 * value. Redirects resolve an absolute, scheme-relative or absolute-path Location against the
 * current address and refuse the rest.
 */
#include "lib/net/url.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mv {
namespace {

TEST(Url, AddressesAreParsedIntoTheirParts) {
  // Url values are written as secure scheme, host, port and request path. The scheme matches in
  // any case but the host keeps its case; a default port (80 or 443) is left out of the Host
  // header, and an IPv6 host is stored without brackets but gets them back there.
  struct Case {
    const char* text;
    Url url;
    const char* host_header;
  } cases[] = {
      {"http://example.com", {false, "example.com", 80, "/"}, "example.com"},
      {"http://example.com/", {false, "example.com", 80, "/"}, "example.com"},
      {"HTTP://Example.COM/a/b?x=1&y=%20#frag", {false, "Example.COM", 80, "/a/b?x=1&y=%20"}, "Example.COM"},
      {"http://example.com:8080/n", {false, "example.com", 8080, "/n"}, "example.com:8080"},
      {"http://example.com:80/n", {false, "example.com", 80, "/n"}, "example.com"},
      {"http://example.com?q", {false, "example.com", 80, "/?q"}, "example.com"},
      {"https://example.com/s", {true, "example.com", 443, "/s"}, "example.com"},
      {"https://example.com:8443", {true, "example.com", 8443, "/"}, "example.com:8443"},
      {"http://127.0.0.1:65535/x", {false, "127.0.0.1", 65535, "/x"}, "127.0.0.1:65535"},
      {"http://[::1]:8080/x", {false, "::1", 8080, "/x"}, "[::1]:8080"},
      {"http://[2001:db8::7]/", {false, "2001:db8::7", 80, "/"}, "[2001:db8::7]"},
      {"http://[::ffff:10.0.0.1]", {false, "::ffff:10.0.0.1", 80, "/"}, "[::ffff:10.0.0.1]"},
      {"http://my_host-1.example/", {false, "my_host-1.example", 80, "/"}, "my_host-1.example"},
  };
  for (const Case& c : cases) {
    const std::optional<Url> url = ParseUrl(c.text);
    ASSERT_TRUE(url) << c.text;
    EXPECT_EQ(*url, c.url) << c.text;
    EXPECT_EQ(url->HostHeader(), c.host_header) << c.text;
  }
}

TEST(Url, WhatIsNotAnHttpAddressIsRefused) {
  // The 19-character prefix plus kMaxUrlLength more characters puts this past the limit for sure.
  const std::string too_long = "http://example.com/" + std::string(kMaxUrlLength, 'a');
  for (const std::string& text : std::vector<std::string>{
           "", "example.com/x", "ftp://example.com/", "file:///c:/x", "http:/example.com", "http://",
           "http:///path", "http://:80/", "http://exa mple.com/", "http://example.com/a b",
           "http://example.com/a\r\nX-Injected: 1", std::string("http://example.com/\0", 20), "http://ex\tample.com",
           "http://user@example.com/", "http://user:pw@example.com/", "http://example.com:/",
           "http://example.com:0/", "http://example.com:65536/", "http://example.com:123456/",
           "http://example.com:8a/", "http://example.com:-1/", "http://[::1/", "http://[]/", "http://[1]/",
           "http://[::g]/", "http://[::1]x/", "http://exa$mple.com/", "http://.example.com/",
           "http://-example.com/", too_long}) {
    // Each must yield no Url; for instance port 0 and 65536 fall outside 1 to 65535, and an empty
    // port after the colon is refused too.
    EXPECT_FALSE(ParseUrl(text)) << text;
  }
}

TEST(Url, RedirectsLeadToAnAbsoluteAddressOrAPathOnTheSameServer) {
  // The source has a non-default port, so a path-only Location keeps 8080 while a scheme-relative
  // one takes its own port and the http scheme.
  const Url from = *ParseUrl("http://example.com:8080/a/b");
  struct Case {
    const char* location;
    std::optional<Url> to;
  } cases[] = {
      {"/next?x", Url{false, "example.com", 8080, "/next?x"}},
      {"/next#frag", Url{false, "example.com", 8080, "/next"}},
      {"http://other.example/y", Url{false, "other.example", 80, "/y"}},
      {"https://other.example/y", Url{true, "other.example", 443, "/y"}},
      {"//other.example:81/z", Url{false, "other.example", 81, "/z"}},
      {"", std::nullopt},
      {"relative/path", std::nullopt},
      {"/bad path", std::nullopt},
      {"ftp://other.example/", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(RedirectTarget(from, c.location), c.to) << c.location;
}

}  // namespace
}  // namespace mv
