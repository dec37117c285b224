// The firewall service's current profile, reached through its COM objects (manager, local policy,
// current profile), and the exceptions added to it and removed from it: open ports and authorized
// programs. The installation adds them, the uninstallation removes them, through the same connection.
#pragma once

#include <windows.h>
#include <netfw.h>

#include <string>

#include "lib/com_ptr_win.h"

namespace mv {

// The steps of connecting, as the installation's log names a failure.
inline constexpr int kFirewallNoManager = 2;   // the manager object was not created
inline constexpr int kFirewallNoPolicy = 3;    // its local policy was not obtained
inline constexpr int kFirewallNoProfile = 4;   // the current profile was not obtained
inline constexpr int kFirewallFault = 27;      // the service faulted inside a call
// The steps of adding an exception.
inline constexpr int kFirewallNotConnected = 1;
inline constexpr int kFirewallNoProgram = 10;     // the authorized-application object was not created
inline constexpr int kFirewallProgramRefused = 11;  // its program path was refused
inline constexpr int kFirewallNameRefused = 12;
inline constexpr int kFirewallAddRefused = 13;    // adding to the collection was refused
inline constexpr int kFirewallNoPorts = 15;       // the open-ports collection was not obtained
inline constexpr int kFirewallNoPort = 18;        // the port object was not created
inline constexpr int kFirewallPortRefused = 19;   // the port number was refused (kFirewallPortNumberRefused)
inline constexpr int kFirewallProtocolRefused = 20;

class FirewallService {
 public:
  FirewallService() = default;
  FirewallService(const FirewallService&) = delete;
  FirewallService& operator=(const FirewallService&) = delete;

  // 0 once connected, else the step that failed (kFirewallNo*, kFirewallFault).
  int Connect();
  bool connected() const { return static_cast<bool>(profile_); }

  // Opens `port` for `protocol` (6 TCP, 17 UDP) under the display name `name`: 0, or the step that
  // failed (kFirewallNotConnected, kFirewallNoPorts, kFirewallNoPort, kFirewallPortRefused,
  // kFirewallProtocolRefused, kFirewallNameRefused, kFirewallAddRefused, kFirewallFault).
  int OpenPort(long port, long protocol, const std::u16string& name);
  // Authorizes the program at `path` (a full path) under `name`: 0, or the step that failed
  // (kFirewallNotConnected, kFirewallNoProgram, kFirewallProgramRefused, kFirewallNameRefused,
  // kFirewallAddRefused, kFirewallFault).
  int AuthorizeProgram(const std::u16string& path, const std::u16string& name);

  // Removes the exception of the open port `port` for `protocol` (6 TCP, 17 UDP). The service's
  // result; E_POINTER when not connected, E_UNEXPECTED when the service faulted.
  HRESULT RemovePort(long port, long protocol);
  // Removes the exception of the program at `path` (a full path), with the same results.
  HRESULT RemoveProgram(const std::u16string& path);

 private:
  ComScope com_;
  ComPtr<INetFwProfile> profile_;
};

}  // namespace mv
