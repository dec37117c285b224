// Windows Installer packages: the command line they are installed and removed with, the result line
// of the log and the line of the removal list in Uninstall.dat.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mv {

// The properties of every installation: the package never restarts the machine itself.
inline constexpr char16_t kMsiInstallProperties[] = u"REBOOT=R";
// ...and of every removal.
inline constexpr char16_t kMsiRemoveProperties[] = u"REBOOT=R REMOVE=ALL";

// The result taken for an installation that crashed inside MSI.DLL (E_UNEXPECTED), and for one that
// could not be tried because MSI.DLL cannot be loaded or lacks its functions
// (ERROR_CALL_NOT_IMPLEMENTED).
inline constexpr std::uint32_t kMsiCrashed = 0x8000FFFFu;
inline constexpr std::uint32_t kMsiUnavailable = 120;

// The log line of an installation: "Installing MSI package "<destination>"..." and "OK", or
// "FAILED code <result>: <system text>"; the failed line also goes to the failure summary.
std::u16string MsiResultLine(std::u16string_view destination, std::uint32_t result, std::u16string_view system_text);

// The line of the removal list for a package installed with user-interface `level` (no line end):
// the destination's NarrowPath in quotes, a comma, the level in decimal.
std::string MsiRemovalLine(std::string_view narrow_destination, std::uint32_t level);

// A removal-list line read back; nothing when it names no package. A line without a level gets the
// basic user interface (2). The quotes around the path are optional.
struct MsiRemoval {
  std::string path;  // NarrowPath
  std::uint32_t level = 2;
  bool operator==(const MsiRemoval&) const = default;
};
std::optional<MsiRemoval> ParseMsiRemovalLine(std::string_view line);

}  // namespace mv
