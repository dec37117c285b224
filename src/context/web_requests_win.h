// The run's web requests: the address variables filled from the run, and the approval request,
// made while the window messages of the main thread keep being handled.
#pragma once

#include <functional>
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

// Queues a milestone request to `address` (as the package gives it; empty: nothing) and returns at
// once; one worker thread, started on the first, sends them in order. With `failure`, the problem
// report with that description is posted as the "problems" field. Never fails the run.
void NotifyUrl(const std::string& address);
void NotifyUrlWithReport(const std::string& address, const std::u16string& failure);

// The longest the exit waits for the queued notifications.
inline constexpr unsigned long kNotificationBoundMs = 45000;

// Called once by the exit path: lets the worker send what was queued (at most kNotificationBoundMs)
// and closes the run's own firewall exception when it opened one.
void StopNotifications();

// How the run opens the firewall for itself on its first notification and closes it again; the
// layer that reaches the firewall sets them at start-up. `open` says whether it opened it.
void SetNotificationFirewall(std::function<bool()> open, std::function<void()> close);

}  // namespace mv
