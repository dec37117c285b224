/*
 * Builds the bytes the network client sends. Address variables are expanded with percent-encoded
 * values, and the problem report is laid out as text and wrapped as one multipart form field.
 * FormPostRequest takes the body from MultipartBody and sizes its Content-Length from it.
 * HttpRequestText then writes the request line, the standard headers, the request's own headers
 * and the body, in that order.
 */
#include "lib/net/http_request.h"

#include <utility>

#include "base/text.h"

namespace mv {

namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

std::string PercentEncode(std::string_view text) {
  // Indexed by each half of a byte: 0xC3 becomes "%C3" through kHex[12] and kHex[3].
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (IsUnreserved(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string ExpandAddress(std::string_view address, const AddressValues& values) {
  // The session number is written in decimal, then encoded like every other value.
  const std::string session = std::to_string(values.session);
  const std::pair<std::string_view, const std::string*> variables[] = {
      {"%version%", &values.version},   {"%Session%", &session},         {"%OS%", &values.os},
      {"%OSMajor%", &values.os_major},  {"%OSMinor%", &values.os_minor}, {"%OSName%", &values.os_name},
      {"%OSDescription%", &values.os_description}, {"%OSServer%", &values.os_server},
  };
  std::string out;
  out.reserve(address.size());
  for (std::size_t i = 0; i < address.size();) {
    bool replaced = false;
    if (address[i] == '%') {
      for (const auto& [name, value] : variables) {
        // Each name includes both percent signs, so "%OS%" never matches the start of "%OSMajor%",
        // whose fourth character is "M". Example: "a?v=%version%" with version "1 0" gives
        // "a?v=1%200".
        if (address.substr(i, name.size()) == name) {
          out += PercentEncode(*value);
          i += name.size();
          replaced = true;
          break;
        }
      }
    }
    // A "%" that starts no variable is copied as one byte, and the scan goes on from the next
    // byte.
    if (!replaced) out += address[i++];
  }
  return out;
}

std::string ProblemReportText(const ProblemReport& report) {
  std::string text = report.product;
  // With no version, no trailing space follows the product's name.
  if (!report.version.empty()) text += " " + report.version;
  text += "\r\nInstaller version: ";
  text += kInstallerVersion;
  text += "\r\nOS: " + report.os;
  text += "\r\nAdmin rights: ";
  text += report.administrator ? "yes" : "no";
  text += "\r\nFilename: " + report.program;
  text += "\r\n\r\n" + report.description;
  return text;
}

std::string MultipartBody(std::span<const FormField> fields) {
  std::string body;
  for (const FormField& field : fields) {
    body += "--";
    body += kMultipartBoundary;
    body += "\r\nContent-Disposition: form-data; name=\"";
    body += field.name;
    body += "\"\r\n\r\n";
    body += field.value;
    body += "\r\n";
  }
  body += "--";
  body += kMultipartBoundary;
  // The closing boundary carries two extra dashes, which end the form.
  body += "--\r\n";
  return body;
}

std::string MultipartBody(std::string_view field, std::string_view value) {
  const FormField one{std::string(field), std::string(value)};
  // The single field is passed as a span of one element.
  return MultipartBody(std::span<const FormField>(&one, 1));
}

HttpRequest ProblemReportRequest(const Url& url, const ProblemReport& report) {
  const FormField one{kProblemsField, ProblemReportText(report)};
  return FormPostRequest(url, std::span<const FormField>(&one, 1));
}

HttpRequest FormPostRequest(const Url& url, std::span<const FormField> fields) {
  HttpRequest request;
  request.verb = "POST";
  request.url = url;
  request.body = MultipartBody(fields);
  // Content-Length counts exactly the body bytes that HttpRequestText appends after the empty
  // line.
  request.headers = {std::string("Content-Type: multipart/form-data; boundary=") + kMultipartBoundary,
                     "Content-Length: " + std::to_string(request.body.size())};
  return request;
}

std::string HttpRequestText(const HttpRequest& request) {
  std::string text = request.verb + " " + request.url.path + " HTTP/1.1\r\n";
  text += "Host: " + request.url.HostHeader() + "\r\n";
  bool has_agent = false;
  // The prefix is compared without case, so "user-agent: x" also holds back the built-in agent.
  for (const std::string& header : request.headers) has_agent = has_agent || StartsWithIgnoreAsciiCase(header, "User-Agent:");
  if (!has_agent) text += std::string("User-Agent: ") + kUserAgent + "\r\n";
  // These are written before the request's own headers, and a request header of the same name is
  // sent as well; User-Agent is the only exception.
  text += "Accept-Encoding: identity\r\nConnection: close\r\n";
  for (const std::string& header : request.headers) text += header + "\r\n";
  text += "\r\n";
  text += request.body;
  return text;
}

}  // namespace mv
