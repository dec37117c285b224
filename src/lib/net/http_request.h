// What the network client sends: the address variables with their percent-encoding, the problem
// report a failed run posts as a multipart form, and the request bytes of the built-in client.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/net/url.h"

namespace mv {

// The values the address variables stand for, as UTF-8 text.
struct AddressValues {
  std::string version;         // "%version%": the product's version
  std::uint64_t session = 0;   // "%Session%": the run's session number, in decimal
  std::string os;              // "%OS%": the operating system's number
  std::string os_major;        // "%OSMajor%"
  std::string os_minor;        // "%OSMinor%"
  std::string os_name;         // "%OSName%"
  std::string os_description;  // "%OSDescription%"
  std::string os_server;       // "%OSServer%"
};

// Every byte but the unreserved ones (letters, digits, "-", ".", "_", "~") as "%" and two upper-case
// hexadecimal digits, so that a value never changes the address around it.
std::string PercentEncode(std::string_view text);

// The address with each variable replaced by its percent-encoded value, in one pass from the left:
// a replaced value is never looked at again. Any other "%" stays as it is.
std::string ExpandAddress(std::string_view address, const AddressValues& values);

// The problem report's fields.
struct ProblemReport {
  std::string product;      // the product's name
  std::string version;      // the product's version
  std::string os;           // the operating system's description
  bool administrator = false;
  std::string program;      // the installer's own path
  std::string description;  // what went wrong
};

inline constexpr char kInstallerVersion[] = "50.0";
inline constexpr char kMultipartBoundary[] = "AaB03x";
inline constexpr char kProblemsField[] = "problems";

// "<product> <version>\r\nInstaller version: 50.0\r\nOS: ...\r\nAdmin rights: yes|no\r\nFilename:
// ...\r\n\r\n<description>", in UTF-8.
std::string ProblemReportText(const ProblemReport& report);

// One field of a posted form: its name and its value as bytes.
struct FormField {
  std::string name;
  std::string value;
  bool operator==(const FormField&) const = default;
};

// A multipart form body: for each field the boundary line, the field's Content-Disposition, the
// value and a line break; then the closing boundary line.
std::string MultipartBody(std::span<const FormField> fields);
std::string MultipartBody(std::string_view field, std::string_view value);

// One request: the verb, the address, header lines without their line breaks, and the body.
struct HttpRequest {
  std::string verb = "GET";
  Url url;
  std::vector<std::string> headers;
  std::string body;
};

// A request that posts `fields`: "POST" with the multipart body, its Content-Type and Content-Length
// headers.
HttpRequest FormPostRequest(const Url& url, std::span<const FormField> fields);

// The form post of the problem report, as its one "problems" field.
HttpRequest ProblemReportRequest(const Url& url, const ProblemReport& report);

// The built-in client's agent, sent unless the request carries its own "User-Agent:" header.
inline constexpr char kUserAgent[] = "Vestra-K 22.0";

// The bytes the built-in client sends: the request line ("HTTP/1.1"), "Host:", "User-Agent:" unless
// the request's headers name one, "Accept-Encoding: identity", "Connection: close" (the reply ends
// with the connection whatever its framing), the request's headers, an empty line and the body.
std::string HttpRequestText(const HttpRequest& request);

}  // namespace mv
