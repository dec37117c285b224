// The run's web requests: the address variables filled from the run, and the approval request,
// made while the window messages of the main thread keep being handled.
#pragma once

#include <string>

#include "lib/net/http_request.h"

namespace mv {

// The values of the address variables in this run: the product's version, the session number and
// the operating system's number, version, short name, description and server flag.
AddressValues RunAddressValues();

// The longest the approval request may hold the run, whatever its transport does.
inline constexpr unsigned long kApprovalBoundMs = 120000;

// Asks `address` (as the package gives it; its variables are expanded here) with a GET and returns
// the status, or what the web request gives instead (see RequestUrl). The request runs on a thread
// of its own while this thread handles its window messages; 0 (no status) when it has not ended
// within kApprovalBoundMs.
int RequestApproval(const std::string& address);

}  // namespace mv
