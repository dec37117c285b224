/*
 * Parses absolute http and https addresses into a Url. ParseUrl checks the length and bytes,
 * strips the scheme (https also sets secure and port 443), and splits the authority off at the
 * first "/", "?" or "#". ParseAuthority and ParsePort check that authority, and the rest, without
 * its fragment, becomes the path. RedirectTarget passes absolute and "//host" Location values
 * through ParseUrl, and for a bare "/path" copies only the path onto the current address.
 * HostHeader rebuilds the Host value from a parsed Url.
 */
#include "lib/net/url.h"

#include "base/text.h"

namespace mv {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// IPv4 addresses pass here as digits and dots; no other byte is allowed in a host name.
bool IsNameCharacter(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.' || c == '_';
}

// Blanks and control characters would end the request line early or start a header of their own.
bool HasBlankOrControl(std::string_view text) {
  // Bytes are read unsigned, so UTF-8 bytes above 0x7F are not counted as controls.
  for (unsigned char c : text)
    if (c <= 0x20 || c == 0x7F) return true;
  return false;
}

std::optional<std::uint16_t> ParsePort(std::string_view digits) {
  // At most five digits, so `value` stays below 100000 and cannot overflow; "00080" gives 80, and
  // "0" gives 0 and is refused below.
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  unsigned value = 0;
  for (char c : digits) {
    if (!IsDigit(c)) return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value < 1 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// "host", "host:port", "[v6]" or "[v6]:port" into `url`.
bool ParseAuthority(std::string_view authority, Url& url) {
  std::string_view port_text;
  bool has_port = false;
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return false;
    const std::string_view inside = authority.substr(1, close - 1);
    if (inside.size() < 2 || inside.find(':') == std::string_view::npos) return false;
    for (char c : inside)
      if (!IsHex(c) && c != ':' && c != '.') return false;
    url.host = std::string(inside);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return false;
      port_text = after.substr(1);
      has_port = true;
    }
  } else {
    // Without a colon the whole authority is the host; "host:" gives an empty port text, which
    // ParsePort refuses.
    const std::size_t colon = authority.find(':');
    const std::string_view host = authority.substr(0, colon);
    if (host.empty() || host.size() > 253 || host.front() == '.' || host.front() == '-') return false;
    for (char c : host)
      if (!IsNameCharacter(c)) return false;
    url.host = std::string(host);
    if (colon != std::string_view::npos) {
      port_text = authority.substr(colon + 1);
      has_port = true;
    }
  }
  if (has_port) {
    const std::optional<std::uint16_t> port = ParsePort(port_text);
    if (!port) return false;
    url.port = *port;
  }
  return true;
}

}  // namespace

std::string Url::HostHeader() const {
  // "http" on 8080 gives "host:8080"; "https" on 443 gives the host alone; IPv6 hosts get their
  // brackets back.
  std::string header = ipv6() ? "[" + host + "]" : host;
  if (port != (secure ? 443 : 80)) header += ":" + std::to_string(port);
  return header;
}

std::optional<Url> ParseUrl(std::string_view text) {
  if (text.size() > kMaxUrlLength || HasBlankOrControl(text)) return std::nullopt;
  Url url;
  // The scheme matches in any case; plain http keeps Url's default port 80.
  if (StartsWithIgnoreAsciiCase(text, "http://")) {
    text.remove_prefix(7);
  } else if (StartsWithIgnoreAsciiCase(text, "https://")) {
    text.remove_prefix(8);
    url.secure = true;
    url.port = 443;
  } else {
    return std::nullopt;
  }
  const std::size_t end = text.find_first_of("/?#");
  const std::string_view authority = text.substr(0, end);
  // A user name and password have no place in an address the installer sends.
  if (authority.find('@') != std::string_view::npos || !ParseAuthority(authority, url)) return std::nullopt;
  std::string_view rest = end == std::string_view::npos ? std::string_view() : text.substr(end);
  // The fragment is never kept or sent.
  rest = rest.substr(0, rest.find('#'));
  if (rest.empty()) {
    url.path = "/";
  } else if (rest.front() == '?') {
    url.path = "/" + std::string(rest);
  } else {
    url.path = std::string(rest);
  }
  return url;
}

std::optional<Url> RedirectTarget(const Url& from, std::string_view location) {
  if (location.empty()) return std::nullopt;
  if (location.front() == '/') {
    // "//host/path" names another server with the same scheme.
    if (location.size() > 1 && location[1] == '/')
      return ParseUrl(std::string(from.secure ? "https:" : "http:") + std::string(location));
    // This branch skips ParseUrl, so it repeats its length and byte checks; scheme, host and port
    // come from `from`.
    if (location.size() > kMaxUrlLength || HasBlankOrControl(location)) return std::nullopt;
    Url next = from;
    next.path = std::string(location.substr(0, location.find('#')));
    return next;
  }
  // Anything else must be absolute: "next" has no scheme and gives nothing.
  return ParseUrl(location);
}

}  // namespace mv
