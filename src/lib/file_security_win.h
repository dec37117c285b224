// File attributes and permissions that a file the installer writes for the user ends up with.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mv {

// Whether the administrators are enabled in the process's token: an elevated run (or any run of an
// administrator where there is no elevation).
bool RunsWithAdministrators();

// A security descriptor for the files the run writes for itself and reads, imports or runs again:
// full access for the administrators and the system, and for the running account when the run is
// not elevated; nothing for anyone else, and nothing passed down from the folder (the user's
// temporary folder grants the user's unelevated programs everything).
class PrivateFileSecurity {
 public:
  PrivateFileSecurity();
  PrivateFileSecurity(const PrivateFileSecurity&) = delete;
  PrivateFileSecurity& operator=(const PrivateFileSecurity&) = delete;
  // Null when the process's account could not be read; the file's sharing then keeps others out
  // alone while it is held.
  PSECURITY_DESCRIPTOR descriptor() { return made_ ? &descriptor_ : nullptr; }

 private:
  std::vector<std::uint8_t> user_, administrators_, system_, acl_;
  SECURITY_DESCRIPTOR descriptor_{};
  bool made_ = false;
};

// Clears the read-only, hidden and system attributes of an existing file, keeping the others.
// True when none of them is left set.
bool ClearRestrictiveAttributes(const std::u16string& path);

// Drops the file's own access entries so that it has only those it inherits from its folder.
bool InheritFolderPermissions(const std::u16string& path);

// The rights the Everyone group gets on a loosened folder: read, write, execute and delete, passed
// down to every file and subfolder; never the right to change the permissions or the owner.
inline constexpr DWORD kLoosenedRights =
    FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE | FILE_DELETE_CHILD;

// A folder's access list opened to everyone: `dacl` (nothing: an empty list) without its
// access-denied and inherited entries and without Everyone's own earlier entry, led by an entry
// granting `world` kLoosenedRights, inherited by files and subfolders. Empty on failure.
std::vector<std::uint8_t> LoosenedAcl(PACL dacl, PSID world);

// Opens a folder to everyone: clears its read-only, hidden and system attributes, removes every
// access-denied entry and grants the Everyone group kLoosenedRights. A system folder, or one that holds
// one (GuardedFolderVerdictHere), is refused with 5 and left as it is; ownership is never taken. 0 on
// success, else the system error (3 for a missing folder, 161 for an empty name).
unsigned long LoosenFolderSecurity(const std::u16string& folder);

}  // namespace mv
