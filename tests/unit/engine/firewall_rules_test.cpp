#include "engine/firewall_rules.h"

#include <gtest/gtest.h>

#include "base/text.h"
#include "package/corrupt.h"

namespace mv {
namespace {

TEST(FirewallRules, SplitsExactlyFourFields) {
  EXPECT_EQ(SplitFirewallRule("8080;Web;3;0"), (FirewallRule{"8080", "Web", "3", "0"}));
  EXPECT_EQ(SplitFirewallRule("bin\\app.exe;;1;"), (FirewallRule{"bin\\app.exe", "", "1", ""}));
  EXPECT_EQ(SplitFirewallRule(";;;"), (FirewallRule{"", "", "", ""}));
  for (const char* line : {"", "8080", "8080;Web;3", "8080;Web;3;0;extra", ";;;;"})
    EXPECT_FALSE(SplitFirewallRule(line)) << line;
}

TEST(FirewallRules, PortTargets) {
  struct Case {
    const char* target;
    bool port_form;
    std::optional<std::uint16_t> port;
  } cases[] = {
      {"8080", true, 8080},
      {"1", true, 1},
      {"65535", true, 65535},
      {"00080", true, 80},
      {"0", true, std::nullopt},                      // no port has the number 0
      {"65536", true, std::nullopt},                  // beyond the range
      {"99999999999999999999", true, std::nullopt},  // no overflow into a small number
      {"", false, std::nullopt},
      {"80a", false, std::nullopt},                   // a program path, however short
      {"-80", false, std::nullopt},
      {" 80", false, std::nullopt},
      {"C:\\p\\app.exe", false, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsFirewallPortTarget(c.target), c.port_form) << c.target;
    EXPECT_EQ(FirewallPort(c.target), c.port) << c.target;
  }
}

// Bit 0 selects TCP (protocol number 6), bit 1 UDP (17): the numbers the firewall service takes.
TEST(FirewallRules, ProtocolMask) {
  struct Case {
    const char* mask;
    std::vector<long> protocols;
  } cases[] = {
      {"0", {}},
      {"1", {6}},
      {"2", {17}},
      {"3", {6, 17}},
      {"7", {6, 17}},  // higher bits mean nothing
      {"4", {}},
      {"4294967297", {6}},       // 2^32 + 1: the low bits of a long number
      {"", {}},
      {"x", {}},
      {"1x", {}},
      {"-1", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(FirewallProtocols(c.mask), c.protocols) << c.mask;
}

// The package's rule lines: any line end, empty lines skipped, and any other line without four
// fields refuses the package with code 90.
TEST(FirewallRules, ReadsThePackagesLines) {
  const auto read = [](std::string_view text) {
    std::vector<std::string> lines;
    for (const FirewallRuleLine& l : ReadFirewallRules({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}))
      lines.push_back(l.line);
    return lines;
  };
  EXPECT_EQ(read(""), std::vector<std::string>{});
  EXPECT_EQ(read("80;Web;1;0"), std::vector<std::string>{"80;Web;1;0"});
  EXPECT_EQ(read("80;Web;1;0\r\n\r\nbin\\a.exe;A;0;1\n"), (std::vector<std::string>{"80;Web;1;0", "bin\\a.exe;A;0;1"}));
  EXPECT_EQ(ReadFirewallRules({reinterpret_cast<const std::uint8_t*>("1;n;3;0"), 7})[0].rule,
            (FirewallRule{"1", "n", "3", "0"}));
  for (const std::string_view bad : {"80;Web;1", "80;Web;1;0;x", "80;Web;1;0\r\nport 81", "80;Web;1;0\rx;y"}) {
    try {
      ReadFirewallRules({reinterpret_cast<const std::uint8_t*>(bad.data()), bad.size()});
      ADD_FAILURE() << bad;
    } catch (const CorruptPackage& e) {
      EXPECT_EQ(e.code(), 90) << bad;
    }
  }
}

// The installation's side of each rule, against a service that answers as told: the protocol named
// in the log is the one opened, a program is resolved below the installation folder, a missing file
// is logged and skipped, and what is recorded for the uninstaller.
TEST(FirewallRules, AppliesRulesAndRecordsWhatTheUninstallerRemoves) {
  struct Call {
    long port, protocol;
    std::u16string what, name;
    bool operator==(const Call&) const = default;
  };
  std::vector<Call> calls;
  std::u16string log;
  int port_result = 0;
  const FirewallActions actions{
      [&](long port, long protocol, const std::u16string& name) {
        calls.push_back({port, protocol, u"port", name});
        return protocol == kFirewallUdp ? port_result : 0;
      },
      [&](const std::u16string& path, const std::u16string& name) {
        calls.push_back({0, 0, path, name});
        return path.ends_with(u"refused.exe") ? 13 : 0;
      },
      [](const std::u16string& path) { return !path.ends_with(u"missing.exe"); },
      [](std::string_view target) { return Utf8ToUtf16(target); },
      [&](std::u16string_view text) { log += text; }};
  const std::string text =
      "8080;Web;3;0\r\n"           // both protocols, recorded
      "53;;2;1\r\n"                // UDP under the product name, applied but not recorded
      "bin\\server.exe;Server;0;\r\n"  // a program below the installation folder
      "missing.exe;Gone;0;0\r\n"   // logged and skipped
      "refused.exe;No;0;0\r\n"     // refused by the service: not recorded
      "70000;Big;1;0\r\n";         // no such port: refused without a call
  const std::vector<std::string> recorded =
      ApplyFirewallRules(ReadFirewallRules({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}),
                         u"C:\\Acme", u"Acme", actions);
  EXPECT_EQ(recorded, (std::vector<std::string>{"8080;Web;3;0", "bin\\server.exe;Server;0;"}));
  EXPECT_EQ(calls, (std::vector<Call>{{8080, 6, u"port", u"Web"},
                                      {8080, 17, u"port", u"Web"},
                                      {53, 17, u"port", u"Acme"},
                                      {0, 0, u"C:\\Acme\\bin\\server.exe", u"Server"},
                                      {0, 0, u"C:\\Acme\\refused.exe", u"No"}}));
  EXPECT_EQ(log,
            u"Added firewall exception: TCP port 8080\r\n"
            u"Added firewall exception: UDP port 8080\r\n"
            u"Added firewall exception: UDP port 53\r\n"
            u"Added firewall exception: C:\\Acme\\bin\\server.exe\r\n"
            u"Failed to add firewall exception for \"C:\\Acme\\missing.exe\": file does not exist\r\n"
            u"Failed to add firewall exception for \"C:\\Acme\\refused.exe\", code 13\r\n"
            u"Failed to open firewall port 70000, code 19\r\n");

  // A rule one of whose protocols was opened is recorded, so that the uninstaller removes that one.
  calls.clear();
  log.clear();
  port_result = 20;
  const std::string both = "8080;Web;3;0";
  EXPECT_EQ(ApplyFirewallRules(ReadFirewallRules({reinterpret_cast<const std::uint8_t*>(both.data()), both.size()}),
                               u"C:\\Acme", u"Acme", actions),
            std::vector<std::string>{"8080;Web;3;0"});
  EXPECT_EQ(log, u"Added firewall exception: TCP port 8080\r\nFailed to open firewall port 8080, code 20\r\n");
}

TEST(FirewallRules, RecordDecision) {
  for (const char* options : {"", "0", "01", "2", " 1"}) EXPECT_TRUE(RecordFirewallRule({"80", "", "1", options})) << options;
  for (const char* options : {"1", "10", "1x"}) EXPECT_FALSE(RecordFirewallRule({"80", "", "1", options})) << options;
}

}  // namespace
}  // namespace mv
