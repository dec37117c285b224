// The product's firewall exceptions, added after its file associations.
#pragma once

namespace mv {

// Adds the package's firewall rules (skipped when there are none, and on a removable, optical or
// RAM-disk target when the product asks): the ports of the protocols each rule selects, or its
// program, and records for removal each applied rule whose options do not begin with "1".
void InstallFirewallExceptions();

}  // namespace mv
