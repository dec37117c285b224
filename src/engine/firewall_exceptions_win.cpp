/*
 * Adds the package's firewall exceptions during installation by joining the rule logic of
 * firewall_rules to a live firewall connection, variable expansion, file checks and the install
 * log. The rules are read before anything else, and the service is connected only when there is a
 * rule to apply. The rule lines returned by ApplyFirewallRules are appended to the uninstall data
 * so that the uninstaller can remove them.
 */
#include "engine/firewall_exceptions_win.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "context/install_context_win.h"
#include "engine/firewall_rules.h"
#include "engine/firewall_win.h"
#include "lib/file_object_win.h"
#include "lib/folder_win.h"
#include "lib/wide_win.h"
#include "records/install_log_win.h"
#include "records/uninstall_data_win.h"
#include "vars/expand_win.h"

namespace mv {

void InstallFirewallExceptions() {
  const InstallContext& c = Context();
  const std::vector<FirewallRuleLine> rules = ReadFirewallRules(c.settings.FirewallRules);
  if (rules.empty()) return;
  if (RemovableTarget(c) && (c.header.product_flags2 & kFlags2NoFirewallOnRemovable)) return;
  FirewallService firewall;
  // A nonzero step means the connection failed: it is logged, no rule is applied and nothing is
  // recorded.
  if (const int step = firewall.Connect()) {
    LogFormat(u"Failed to connect to the firewall service: code %d\r\n", {step});
    return;
  }
  // The first two lambdas hold `firewall` by reference, which is sound because ApplyFirewallRules
  // finishes before this scope ends.
  const FirewallActions actions{
      [&firewall](long port, long protocol, const std::u16string& name) { return firewall.OpenPort(port, protocol, name); },
      [&firewall](const std::u16string& path, const std::u16string& name) { return firewall.AuthorizeProgram(path, name); },
      [](const std::u16string& path) { return FileExists(path); },
      [](std::string_view target) { return ExpandedVariables(WidenNarrowPath(target)); },
      [](std::u16string_view text) { LogText(text); }};
  for (std::string& line : ApplyFirewallRules(rules, InstallDir(c), c.settings.DisplayName, actions))
    RunUninstallData().firewall.push_back(std::move(line));
}

}  // namespace mv
