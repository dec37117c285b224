/*
 * Wraps the firewall service's COM objects. Connect walks from the manager to the local policy to
 * the current profile and keeps only the profile, which every add and remove call needs. Each call
 * into the service runs inside RunGuarded. Additions report the first step that failed as a
 * number; removals report the service's HRESULT. A fault inside the guarded body becomes
 * kFirewallFault or E_UNEXPECTED. Calls made before a successful Connect report "not connected"
 * without touching COM.
 */
#include "engine/firewall_win.h"

#include "lib/crash_guard_win.h"

namespace mv {

// The service lives in a system DLL that may fault; every call into it runs guarded. The guarded
// bodies own nothing: the pointers they fill are held outside, so an abandoned frame leaks nothing.

int FirewallService::Connect() {
  // The profile is reset first, so a failed reconnection leaves connected() false instead of
  // keeping an earlier profile.
  profile_.reset();
  // An unusable COM scope reports the same step as a manager that could not be created.
  if (!com_.usable()) return kFirewallNoManager;
  ComPtr<INetFwMgr> manager;
  ComPtr<INetFwPolicy> policy;
  ComPtr<INetFwProfile> profile;
  int step = 0;
  // The else-if chain stops at the first failure, so `step` names the earliest step that failed.
  const bool completed = RunGuarded([&] {
    if (FAILED(CoCreateInstance(__uuidof(NetFwMgr), nullptr, CLSCTX_INPROC_SERVER, __uuidof(INetFwMgr),
                                manager.put_void())) ||
        !manager) {
      step = kFirewallNoManager;
    } else if (FAILED(manager->get_LocalPolicy(policy.put())) || !policy) {
      step = kFirewallNoPolicy;
    } else if (FAILED(policy->get_CurrentProfile(profile.put())) || !profile) {
      step = kFirewallNoProfile;
    }
  });
  if (!completed) return kFirewallFault;
  // The profile is kept only when the body completed and every step of the chain succeeded.
  if (step == 0) profile_ = std::move(profile);
  return step;
}

int FirewallService::OpenPort(long port, long protocol, const std::u16string& name) {
  if (!profile_) return kFirewallNotConnected;
  ComPtr<INetFwOpenPorts> ports;
  ComPtr<INetFwOpenPort> opened;
  // The Bstr is built outside the guarded body, so its memory is owned by this frame. A null get()
  // is reported as the name being refused, before the service is called.
  const Bstr label(name);
  int step = 0;
  const bool completed = RunGuarded([&] {
    if (FAILED(profile_->get_GloballyOpenPorts(ports.put())) || !ports) {
      step = kFirewallNoPorts;
    } else if (FAILED(CoCreateInstance(__uuidof(NetFwOpenPort), nullptr, CLSCTX_INPROC_SERVER, __uuidof(INetFwOpenPort),
                                       opened.put_void())) ||
               !opened) {
      step = kFirewallNoPort;
    } else if (FAILED(opened->put_Port(port))) {
      step = kFirewallPortRefused;
    } else if (FAILED(opened->put_Protocol(static_cast<NET_FW_IP_PROTOCOL>(protocol)))) {
      step = kFirewallProtocolRefused;
    } else if (!label.get() || FAILED(opened->put_Name(label.get()))) {
      step = kFirewallNameRefused;
    } else if (FAILED(ports->Add(opened.get()))) {
      step = kFirewallAddRefused;
    }
  });
  return completed ? step : kFirewallFault;
}

int FirewallService::AuthorizeProgram(const std::u16string& path, const std::u16string& name) {
  if (!profile_) return kFirewallNotConnected;
  ComPtr<INetFwAuthorizedApplications> programs;
  ComPtr<INetFwAuthorizedApplication> program;
  const Bstr image(path), label(name);
  int step = 0;
  const bool completed = RunGuarded([&] {
    if (FAILED(CoCreateInstance(__uuidof(NetFwAuthorizedApplication), nullptr, CLSCTX_INPROC_SERVER,
                                __uuidof(INetFwAuthorizedApplication), program.put_void())) ||
        !program) {
      step = kFirewallNoProgram;
    } else if (!image.get() || FAILED(program->put_ProcessImageFileName(image.get()))) {
      step = kFirewallProgramRefused;
    } else if (!label.get() || FAILED(program->put_Name(label.get()))) {
      step = kFirewallNameRefused;
    } else if (FAILED(profile_->get_AuthorizedApplications(programs.put())) || !programs ||
               FAILED(programs->Add(program.get()))) {
      step = kFirewallAddRefused;
    }
  });
  return completed ? step : kFirewallFault;
}

HRESULT FirewallService::RemovePort(long port, long protocol) {
  if (!profile_) return E_POINTER;
  ComPtr<INetFwOpenPorts> ports;
  HRESULT result = E_FAIL;
  const bool completed = RunGuarded([&] {
    result = profile_->get_GloballyOpenPorts(ports.put());
    // A call that succeeds but yields no collection is turned into E_POINTER rather than
    // dereferenced.
    if (SUCCEEDED(result) && !ports) result = E_POINTER;
    if (SUCCEEDED(result)) result = ports->Remove(port, static_cast<NET_FW_IP_PROTOCOL>(protocol));
  });
  return completed ? result : E_UNEXPECTED;
}

HRESULT FirewallService::RemoveProgram(const std::u16string& path) {
  if (!profile_) return E_POINTER;
  ComPtr<INetFwAuthorizedApplications> programs;
  const Bstr image(path);
  HRESULT result = E_FAIL;
  const bool completed = RunGuarded([&] {
    result = profile_->get_AuthorizedApplications(programs.put());
    if (SUCCEEDED(result) && !programs) result = E_POINTER;
    // A null path Bstr gives E_OUTOFMEMORY without calling Remove.
    if (SUCCEEDED(result)) result = image.get() ? programs->Remove(image.get()) : E_OUTOFMEMORY;
  });
  return completed ? result : E_UNEXPECTED;
}

}  // namespace mv
