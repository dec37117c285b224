// Windows Installer packages: installed right after their file is written, removed by the uninstaller.
#pragma once

#include <cstdint>
#include <string>

namespace mv {

// Loads MSI.DLL now rather than at the first package (before the file-system view changes).
void LoadMsiLibrary();

// Installs the package at `path` with the user-interface `level`, without a restart. The result is
// logged; a failure also goes to the failure summary. When `removed_with_product` the package goes on
// the removal list of Uninstall.dat. Returns MsiInstallProductW's result.
std::uint32_t InstallMsiPackage(const std::u16string& path, std::uint32_t level, bool removed_with_product);

// Removes the package of one removal-list line; a failure goes to the failure summary.
void RemoveMsiPackage(const std::string& line);

}  // namespace mv
