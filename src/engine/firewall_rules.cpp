/*
 * Parses and applies firewall rule lines without calling the system itself. The service, file
 * checks, path decoding and logging all come in through FirewallActions. ReadFirewallRules splits
 * the package text into lines of four fields and refuses a bad line as corruption.
 * ApplyFirewallRules then walks the rules in order, treats each target as a port or a program, and
 * returns the lines to keep for the uninstaller.
 */
#include "engine/firewall_rules.h"

#include "base/codepage.h"
#include "base/format.h"
#include "base/text.h"
#include "engine/extraction_rules.h"
#include "package/corrupt.h"

namespace mv {

// Splits at every ';' with no escaping, so empty fields count: "80;;1;" gives four fields, while
// "a;b" gives two and is refused. A target containing ';' cannot be written.
std::optional<FirewallRule> SplitFirewallRule(std::string_view line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = line.find(';', start);
    fields.emplace_back(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (fields.size() != 4) return std::nullopt;
  return FirewallRule{fields[0], fields[1], fields[2], fields[3]};
}

bool IsFirewallPortTarget(std::string_view target) {
  if (target.empty()) return false;
  for (char ch : target)
    if (ch < '0' || ch > '9') return false;
  return true;
}

// The range is checked after each digit, so "080" reads as 80 and "99999999999" is refused before
// it can wrap the 32-bit accumulator.
std::optional<std::uint16_t> FirewallPort(std::string_view target) {
  if (!IsFirewallPortTarget(target)) return std::nullopt;
  std::uint32_t port = 0;
  for (char ch : target) {
    port = port * 10 + static_cast<std::uint32_t>(ch - '0');
    if (port > 65535) return std::nullopt;
  }
  // "0" and "000" pass as port targets but name no port.
  if (port == 0) return std::nullopt;
  return static_cast<std::uint16_t>(port);
}

std::vector<long> FirewallProtocols(std::string_view mask) {
  if (mask.empty()) return {};
  // Only the two low bits count, and they are the number modulo 4: any length of digits reads.
  std::uint32_t bits = 0;
  for (char ch : mask) {
    if (ch < '0' || ch > '9') return {};
    // Worked example: "13" gives (1*10+3)%4 = 1, which is TCP only, and "3" gives 3, which is TCP
    // then UDP.
    bits = (bits * 10 + static_cast<std::uint32_t>(ch - '0')) % 4;
  }
  std::vector<long> protocols;
  if (bits & 1) protocols.push_back(kFirewallTcp);
  if (bits & 2) protocols.push_back(kFirewallUdp);
  return protocols;
}

std::u16string FirewallProtocolName(long protocol) {
  // Any other number, for example 41, is logged as "protocol 41".
  return protocol == kFirewallTcp ? u"TCP" : protocol == kFirewallUdp ? u"UDP" : u"protocol " + Decimal(protocol);
}

std::vector<FirewallRuleLine> ReadFirewallRules(std::span<const std::uint8_t> rules) {
  std::vector<FirewallRuleLine> out;
  const std::string_view text(reinterpret_cast<const char*>(rules.data()), rules.size());
  std::size_t start = 0;
  while (start < text.size()) {
    // A lone CR ends a line too: Uninstall.dat, where the line is kept, reads it as one.
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    // Only one terminator is skipped, so CRLF leaves an empty piece between the CR and the LF,
    // which the next check drops.
    start = end + 1;
    if (line.empty()) continue;
    std::optional<FirewallRule> rule = SplitFirewallRule(line);
    // One bad line fails the whole list, and no rules are returned.
    if (!rule) throw CorruptPackage(kCorruptFirewallRule, "a firewall rule without four fields");
    out.push_back({std::string(line), std::move(*rule)});
  }
  return out;
}

// A rule with empty options is recorded.
bool RecordFirewallRule(const FirewallRule& rule) { return rule.options.empty() || rule.options[0] != '1'; }

std::u16string FirewallProgram(std::string_view target, std::u16string_view install_dir,
                               const std::function<std::u16string(std::string_view)>& program_path) {
  if (target.empty()) return {};
  const std::u16string path = program_path(target);
  // An empty decoding gives an empty path, which ApplyFirewallRules logs as a missing file.
  if (path.empty()) return {};
  return ResolveAgainst(install_dir, path);
}

std::vector<std::string> ApplyFirewallRules(const std::vector<FirewallRuleLine>& rules, std::u16string_view install_dir,
                                            std::u16string_view product_name, const FirewallActions& actions) {
  std::vector<std::string> recorded;
  for (const FirewallRuleLine& line : rules) {
    const FirewallRule& rule = line.rule;
    const std::u16string name = rule.name.empty() ? std::u16string(product_name) : Utf8ToUtf16(rule.name);
    bool applied = false;
    if (IsFirewallPortTarget(rule.target)) {
      const std::optional<std::uint16_t> port = FirewallPort(rule.target);
      // The log shows the digits as written, so "080" stays "080" even though port 80 is opened.
      const std::u16string port_text = Cp1252ToUtf16(rule.target);
      for (const long protocol : FirewallProtocols(rule.protocols)) {
        // An out-of-range number such as "70000" is never passed to the service. Each selected
        // protocol is logged as failed with step 19. A mask that selects nothing leaves the rule
        // unapplied and unlogged.
        const int step = port ? actions.open_port(*port, protocol, name) : kFirewallPortNumberRefused;
        if (step == 0) {
          actions.log(FormatText(u"Added firewall exception: %s port %s\r\n", {FirewallProtocolName(protocol), port_text}));
          applied = true;
        } else {
          actions.log(FormatText(u"Failed to open firewall port %s, code %d\r\n", {port_text, step}));
        }
      }
    } else {
      const std::u16string path = FirewallProgram(rule.target, install_dir, actions.program_path);
      if (path.empty() || !actions.file_exists(path)) {
        // The logged path may be empty when the target decoded to nothing.
        actions.log(FormatText(u"Failed to add firewall exception for \"%s\": file does not exist\r\n", {path}));
        continue;
      }
      if (const int step = actions.authorize_program(path, name)) {
        actions.log(FormatText(u"Failed to add firewall exception for \"%s\", code %d\r\n", {path, step}));
      } else {
        actions.log(u"Added firewall exception: " + path + u"\r\n");
        applied = true;
      }
    }
    // A port rule is recorded when at least one of its protocols opened, even if another failed.
    if (applied && RecordFirewallRule(rule)) recorded.push_back(line.line);
  }
  return recorded;
}

}  // namespace mv
