// Web addresses as the network client takes them: "http://host[:port]/path" and the same with
// "https:". A host is a name or an IPv4 address, or an IPv6 address in brackets. Anything else is
// refused with kUrlInvalid, the request's result for an address that cannot be parsed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mv {

// The request results the client gives itself (every other result is an HTTP status).
inline constexpr int kUrlNothingToSend = 1004;   // no request could be made (nothing to send)
inline constexpr int kUrlNotConnected = 1005;    // no connection to the server
inline constexpr int kUrlCancelled = 1006;       // cancelled through the progress callback
inline constexpr int kUrlUnreadableReply = 1007;  // the reply is not HTTP, or breaks its own framing
inline constexpr int kUrlSendFailed = 1012;      // the request could not be sent whole
inline constexpr int kUrlInvalid = 1013;         // the address cannot be parsed

// The longest address taken, in bytes.
inline constexpr std::size_t kMaxUrlLength = 2048;

struct Url {
  bool secure = false;  // "https:"
  std::string host;     // a name or IPv4 address; an IPv6 address without its brackets
  std::uint16_t port = 80;
  std::string path = "/";  // with the query, never the fragment; always starts with "/"
  bool operator==(const Url&) const = default;

  bool ipv6() const { return host.find(':') != std::string::npos; }
  // The "Host:" header's value: the host (bracketed for IPv6) and the port unless it is the
  // scheme's own.
  std::string HostHeader() const;
};

// Nothing for an address that is not an absolute http or https address as above: another scheme, a
// user name ("user@host"), an empty or malformed host, a port outside 1-65535, a blank or control
// character anywhere, or more than kMaxUrlLength bytes.
std::optional<Url> ParseUrl(std::string_view text);

// Where a redirect's "Location" leads from `from`: an absolute address, or a path on the same server
// ("/next"). Nothing when it is neither, or cannot be parsed.
std::optional<Url> RedirectTarget(const Url& from, std::string_view location);

}  // namespace mv
