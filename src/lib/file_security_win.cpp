#include "lib/file_security_win.h"

#include <windows.h>
#include <aclapi.h>

#include <cstdint>
#include <vector>

#include "lib/handle_win.h"
#include "lib/guarded_folders_win.h"
#include "lib/wide_win.h"

namespace mv {

namespace {

constexpr DWORD kRestrictive = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// The Everyone group's SID.
struct WorldSid {
  SID_IDENTIFIER_AUTHORITY authority = SECURITY_WORLD_SID_AUTHORITY;
  PSID sid = nullptr;
  WorldSid() { AllocateAndInitializeSid(&authority, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &sid); }
  ~WorldSid() {
    if (sid) FreeSid(sid);
  }
  WorldSid(const WorldSid&) = delete;
  WorldSid& operator=(const WorldSid&) = delete;
};

// A security descriptor the system allocated with LocalAlloc.
struct LocalDescriptor {
  PSECURITY_DESCRIPTOR d = nullptr;
  ~LocalDescriptor() {
    if (d) LocalFree(d);
  }
};

std::vector<std::uint8_t> WellKnownSid(WELL_KNOWN_SID_TYPE type) {
  std::vector<std::uint8_t> sid(SECURITY_MAX_SID_SIZE);
  DWORD size = static_cast<DWORD>(sid.size());
  if (!CreateWellKnownSid(type, nullptr, sid.data(), &size)) return {};
  sid.resize(size);
  return sid;
}

std::vector<std::uint8_t> ProcessUserSid() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return {};
  UniqueHandle token(raw);
  DWORD size = 0;
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  if (size == 0) return {};
  std::vector<std::uint8_t> buffer(size);
  if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) return {};
  PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
  if (!IsValidSid(sid)) return {};
  const auto* first = static_cast<const std::uint8_t*>(sid);
  return std::vector<std::uint8_t>(first, first + GetLengthSid(sid));
}

}  // namespace

bool RunsWithAdministrators() {
  const std::vector<std::uint8_t> administrators = WellKnownSid(WinBuiltinAdministratorsSid);
  BOOL member = FALSE;
  return !administrators.empty() &&
         CheckTokenMembership(nullptr, const_cast<std::uint8_t*>(administrators.data()), &member) && member;
}

PrivateFileSecurity::PrivateFileSecurity()
    : administrators_(WellKnownSid(WinBuiltinAdministratorsSid)), system_(WellKnownSid(WinLocalSystemSid)) {
  if (administrators_.empty() || system_.empty()) return;
  // An elevated run's token has the administrators enabled, which the same user's unelevated
  // programs have only for denying: granting the administrators alone keeps those programs out.
  // A run that is not elevated grants its account, or it could not open the file itself.
  if (!RunsWithAdministrators()) {
    user_ = ProcessUserSid();
    if (user_.empty()) return;
  }
  std::vector<std::vector<std::uint8_t>*> grantees = {&administrators_, &system_};
  if (!user_.empty()) grantees.push_back(&user_);
  DWORD size = sizeof(ACL);
  for (const auto* sid : grantees) size += static_cast<DWORD>(sizeof(ACCESS_ALLOWED_ACE) + sid->size());
  acl_.resize(size);
  PACL acl = reinterpret_cast<PACL>(acl_.data());
  if (!InitializeAcl(acl, size, ACL_REVISION)) return;
  for (auto* sid : grantees)
    if (!AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, sid->data())) return;
  made_ = InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
          SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) &&
          SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
}

std::vector<std::uint8_t> LoosenedAcl(PACL dacl, PSID world) {
  ACL_SIZE_INFORMATION info{};
  if (dacl && !GetAclInformation(dacl, &info, sizeof info, AclSizeInformation)) return {};
  const DWORD grant = sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(world);
  std::vector<std::uint8_t> buffer(sizeof(ACL) + (dacl ? info.AclBytesInUse : 0) + grant + 8);
  PACL acl = reinterpret_cast<PACL>(buffer.data());
  if (!InitializeAcl(acl, static_cast<DWORD>(buffer.size()), ACL_REVISION)) return {};
  // The grant goes first among the folder's own entries: no denying entry is left to precede it.
  if (!AddAccessAllowedAceEx(acl, ACL_REVISION, CONTAINER_INHERIT_ACE | OBJECT_INHERIT_ACE, kLoosenedRights, world))
    return {};
  for (DWORD i = 0; dacl && i < info.AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) continue;
    const auto* header = static_cast<ACE_HEADER*>(ace);
    if (header->AceType == ACCESS_DENIED_ACE_TYPE || header->AceType == ACCESS_DENIED_OBJECT_ACE_TYPE) continue;
    // Inherited entries are the parent's; the system adds them again when the list is stored.
    if (header->AceFlags & INHERITED_ACE) continue;
    // Everyone's own earlier entry is replaced by the grant.
    if (header->AceType == ACCESS_ALLOWED_ACE_TYPE &&
        EqualSid(&reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart, world))
      continue;
    if (!AddAce(acl, ACL_REVISION, MAXDWORD, ace, header->AceSize)) return {};
  }
  return buffer;
}

unsigned long LoosenFolderSecurity(const std::u16string& folder) {
  if (folder.empty()) return ERROR_BAD_PATHNAME;
  // The folder may come from the user's own registry or command line: a system folder, or one that
  // holds one, is never opened up, and nothing is taken over that the run may not change as it is.
  if (GuardedFolderVerdictHere(folder) != TreeVerdict::kAllowed) return ERROR_ACCESS_DENIED;
  const DWORD attributes = GetFileAttributesW(W(folder));
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return ERROR_PATH_NOT_FOUND;
  ClearRestrictiveAttributes(folder);

  std::wstring name(W(folder));
  WorldSid world;
  if (!world.sid) return GetLastError();
  LocalDescriptor descriptor;
  PACL dacl = nullptr;
  DWORD error = GetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                      &dacl, nullptr, &descriptor.d);
  if (error) return error;

  std::vector<std::uint8_t> loosened = LoosenedAcl(dacl, world.sid);
  if (loosened.empty()) return GetLastError();
  PACL acl = reinterpret_cast<PACL>(loosened.data());
  error = SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, acl,
                                nullptr);
  return error;
}

bool ClearRestrictiveAttributes(const std::u16string& path) {
  const DWORD attributes = GetFileAttributesW(W(path));
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if (!(attributes & kRestrictive)) return true;
  DWORD kept = attributes & ~kRestrictive;
  if (kept == 0) kept = FILE_ATTRIBUTE_NORMAL;
  return SetFileAttributesW(W(path), kept) != 0;
}

bool InheritFolderPermissions(const std::u16string& path) {
  // An empty list of the file's own entries, marked as not protected from inheritance: the
  // system then fills in what the folder passes down.
  ACL empty;
  if (!InitializeAcl(&empty, sizeof empty, ACL_REVISION)) return false;
  std::wstring name(W(path));
  return SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                               DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                               &empty, nullptr) == ERROR_SUCCESS;
}

}  // namespace mv
