// The product's file associations, written after its registry entries, and the classes root both
// the installation and the uninstallation work in.
#pragma once

#include <windows.h>

#include <string>

#include "engine/association_rules.h"

namespace mv {

// The classes root of a scope: HKLM or HKCU with "Software\Classes\", always in the 64-bit view
// where there is one. Windows shares file types and program identifiers between the two views; the
// 64-bit view is the one the shell of a 64-bit system reads (and Wine shares nothing, so there it
// is the only view the shell sees). On a 32-bit system the view flag is ignored.
struct ClassesRoot {
  HKEY root;
  std::u16string prefix;  // ends with a backslash
  REGSAM view;
  std::u16string Key(std::u16string_view name) const { return prefix + std::u16string(name); }
};
ClassesRoot ClassesRootOf(ClassesScope scope);

// Registers the association records that apply in the current language (skipped on a removable,
// optical or RAM-disk target when the product asks), adds their lines to the run's uninstall
// records and tells the shell once that associations changed. A crash inside the step is reported
// in the failure summary and the installation goes on.
void InstallAssociations();

}  // namespace mv
