// One web request, synchronously: through the Windows Internet functions first, then, for "http:"
// addresses they gave no status for, through the built-in client over a plain TCP connection.
// Every connection, send and receive has a time-out, and a whole request a bound, so a server that
// accepts and never answers delays the run by seconds, not forever.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/net/http_request.h"

namespace mv {

struct RequestLimits {
  DWORD connect_ms = 15000;
  DWORD send_ms = 15000;
  DWORD receive_ms = 15000;
  DWORD whole_ms = 60000;  // the built-in client's bound on one exchange, however the server drips
};

// The redirects the built-in client follows before it gives the last status as it is.
inline constexpr int kMaxRedirects = 5;

// Called with the built-in client's stage ("Resolving...", "Connecting...", "Receiving status...",
// "Receiving headers...", "Downloading..."); returning false cancels the request (kUrlCancelled).
using RequestProgress = std::function<bool(const char* stage)>;

// The built-in client: the status of the reply, following redirects to "http:" addresses (a "303",
// or a "301"/"302" to a "POST", continues as "GET" without the body); a redirect to "https:" is
// never followed in plain text, and its own status is the result. Otherwise one of the client's own
// codes (kUrlNotConnected, kUrlSendFailed, kUrlUnreadableReply, kUrlCancelled). Never for "https:".
int BuiltInRequest(HttpRequest request, const RequestLimits& limits = {}, const RequestProgress& progress = {});

// The Windows Internet functions (wininet.dll from the system folder, `agent` as the agent): the
// reply's status, or 0 when they give none (not loadable, no connection, no reply).
int InternetRequest(const HttpRequest& request, const std::wstring& agent, const RequestLimits& limits = {});

// What RequestUrl needs beyond the address.
struct RequestOptions {
  std::wstring agent;                    // the program's name
  const ProblemReport* report = nullptr;  // posted as the "problems" field when given
  std::vector<FormField> form;            // otherwise posted as a form when not empty
  RequestLimits limits;
  RequestProgress progress;
  bool internet_functions = true;  // false: the built-in client only
};

// One request to `address` (already expanded): kUrlInvalid when it cannot be parsed; the status of
// the first transport that gives one; below 1 when neither gives a status ("https:" addresses have
// only the first); or the built-in client's own code.
int RequestUrl(std::string_view address, const RequestOptions& options);

}  // namespace mv
