// The rules of firewall exceptions: a rule line's four fields, whether its target is a port or a
// program, and which protocols its protocol mask selects. The installation opens what a rule names
// and the uninstallation removes it again, with the same reading of the line.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

// ProductFlags2: no firewall exceptions when installing to a removable, optical or RAM-disk drive.
inline constexpr std::uint32_t kFlags2NoFirewallOnRemovable = 1u << 19;
// The corrupt-installer code of a rule line without exactly four fields.
inline constexpr int kCorruptFirewallRule = 90;

// The protocol numbers the firewall service takes.
inline constexpr long kFirewallTcp = 6;
inline constexpr long kFirewallUdp = 17;

// A rule line's fields as written: "target;name;protocols;options".
struct FirewallRule {
  std::string target;     // a port number (all digits) or a program path (a NarrowPath)
  std::string name;       // the display name in UTF-8; empty means the product name
  std::string protocols;  // a decimal mask: bit 0 TCP, bit 1 UDP
  std::string options;    // a rule whose options begin with "1" is not kept for the uninstaller
  bool operator==(const FirewallRule&) const = default;
};

// Nothing for a line that does not have exactly four fields separated by ";".
std::optional<FirewallRule> SplitFirewallRule(std::string_view line);

// The port a target names: all digits, from 1 to 65535. Nothing for a program path (anything that
// is not all digits) and for a digit string outside that range, which no port can have.
std::optional<std::uint16_t> FirewallPort(std::string_view target);
// Whether a target is written as a port number (all digits), whatever its value.
bool IsFirewallPortTarget(std::string_view target);

// The protocol numbers a mask selects, TCP first: bit 0 gives 6, bit 1 gives 17. A field that is
// not a decimal number selects none.
std::vector<long> FirewallProtocols(std::string_view mask);

// The name the log gives a protocol number: "TCP" for 6, "UDP" for 17.
std::u16string FirewallProtocolName(long protocol);

// A rule line of the package and its fields.
struct FirewallRuleLine {
  std::string line;  // as written, kept for the uninstaller
  FirewallRule rule;
  bool operator==(const FirewallRuleLine&) const = default;
};

// The package's `FirewallRules`: lines ended by CR, LF or both; empty lines are skipped. Any other line
// without exactly four fields makes the package corrupt: CorruptPackage with code 90. The runtime
// reads the rules when it reads the package, so that a damaged package is refused before anything
// is installed.
std::vector<FirewallRuleLine> ReadFirewallRules(std::span<const std::uint8_t> rules);

// Whether an applied rule is recorded for removal at uninstall: its options do not begin with "1".
bool RecordFirewallRule(const FirewallRule& rule);

// A program target's full path: `program_path` decodes it (path encoding, variables) and a relative
// result is taken below `install_dir`. Empty when it decodes to nothing. The installation and the
// uninstallation resolve a program alike.
std::u16string FirewallProgram(std::string_view target, std::u16string_view install_dir,
                               const std::function<std::u16string(std::string_view)>& program_path);

// What applying the rules needs from the system: the firewall service's two additions (0 or the
// step number that failed), whether a file exists, a program target's decoding, and the log.
struct FirewallActions {
  std::function<int(long port, long protocol, const std::u16string& name)> open_port;
  std::function<int(const std::u16string& path, const std::u16string& name)> authorize_program;
  std::function<bool(const std::u16string& path)> file_exists;
  std::function<std::u16string(std::string_view target)> program_path;
  std::function<void(std::u16string_view text)> log;
};

// The step number a port that no port can have (0, or above 65535) fails with: the service refuses
// such a number, so it is not offered one.
inline constexpr int kFirewallPortNumberRefused = 19;

// Applies the rules in order and returns the lines to record for the uninstaller. A port rule opens
// the port for each protocol its mask selects (bit 0 TCP, bit 1 UDP) and logs each by the name of
// the protocol opened; a program rule authorizes the program, resolved below `install_dir`, and a
// missing file is logged and skipped. An empty name takes `product_name`. A rule is recorded when
// any of its exceptions was added and its options do not begin with "1", so that the uninstaller
// removes everything it added.
std::vector<std::string> ApplyFirewallRules(const std::vector<FirewallRuleLine>& rules, std::u16string_view install_dir,
                                            std::u16string_view product_name, const FirewallActions& actions);

}  // namespace mv
