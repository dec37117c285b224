// The end of an installation: the saved texts, the search path, the uninstaller and the product's
// Uninstall key, Uninstall.dat, the post-installation batch, Install.log, the restart question, the
// exit batch, the clean-up of empty folders, and the restart or the launches.
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>
#include <string>

namespace mv {

// Saves bytes of the package as a file of the installation, recorded for removal; the error or 0.
DWORD SaveFile(const std::u16string& path, std::span<const std::uint8_t> bytes);

// Runs the steps in order and returns the run's exit code: 16 when a replacement waits for the
// restart, else 17 when the disk was full, else 0. `installer_file` is the running installer, from
// which the uninstaller is written. Every failure is logged or added to the failure summary.
int CompleteInstallation(HANDLE installer_file);

}  // namespace mv
