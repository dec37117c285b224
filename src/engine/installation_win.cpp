/*
 * Runs the installation steps in a fixed order. The extraction fills the run's lists, which
 * component registration and shortcut creation read. The completion's exit code is returned.
 */
#include "engine/installation_win.h"

#include <windows.h>

#include <string>

#include "context/install_context_win.h"
#include "context/progress.h"
#include "engine/associations_win.h"
#include "engine/completion_win.h"
#include "engine/component_registration_win.h"
#include "engine/extraction_win.h"
#include "engine/firewall_exceptions_win.h"
#include "engine/registry_entries_win.h"
#include "engine/shortcuts_win.h"

namespace mv {

int RunMinimalInstallation(HANDLE installer_file) {
  OpenProgress();
  // A CorruptPackage thrown here is not caught in this function, so none of the later steps run.
  ExtractFiles(installer_file);
  RegisterComponents();
  CreateShortcuts();
  InstallRegistryEntries();
  InstallAssociations();
  InstallFirewallExceptions();
  return CompleteInstallation(installer_file);
}

}  // namespace mv
