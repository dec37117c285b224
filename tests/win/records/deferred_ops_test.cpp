// In-use replacement, deferred deletion, the pending-operations clean-up and the conditional
// deletions, against real files and the registry under Wine.
#include "records/deferred_ops_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/path.h"
#include "base/text.h"
#include "lib/registry_key_win.h"
#include "package/corrupt.h"
#include "records/deferred_rules.h"
#include "records/install_log.h"
#include "records/install_log_win.h"
#include "records_fixture.h"

namespace mv::testing {
namespace {

// With kPending, names the Session Manager value that holds the pending file operations. Several
// tests write to it, and running "wineboot -r" carries those operations out.
constexpr wchar_t kSessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr wchar_t kPending[] = L"PendingFileRenameOperations";

// Only views the string's bytes and copies nothing, so the string must outlive the write. A
// temporary such as Bytes("new") is fine, because it lives until the end of the full call.
std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The pending operations as strings; empty when the value is missing.
std::vector<std::u16string> PendingList() {
  // Asks for the size first with a null buffer, then reads into a buffer of that size. A key that
  // cannot be opened is treated the same as a missing value.
  RegistryKey key = RegistryKey::Open(HKEY_LOCAL_MACHINE, kSessionManager, KEY_QUERY_VALUE);
  DWORD type = 0, size = 0;
  if (!key || RegQueryValueExW(key.get(), kPending, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
  // RegQueryValueExW reports bytes, and each UTF-16 unit takes two of them: a 40-byte value gives
  // 20 units.
  std::u16string data(size / 2, u'\0');
  RegQueryValueExW(key.get(), kPending, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
  return SplitMultiString(data);
}

// An empty list deletes the value rather than writing an empty multi-string. That way TearDown
// gives a machine that had no pending operations none again.
void SetPendingList(const std::vector<std::u16string>& list) {
  RegistryKey key = RegistryKey::Open(HKEY_LOCAL_MACHINE, kSessionManager, KEY_SET_VALUE);
  ASSERT_TRUE(key);
  if (list.empty()) {
    RegDeleteValueW(key.get(), kPending);
    return;
  }
  // The byte count RegSetValueExW takes is twice the number of UTF-16 units.
  const std::u16string data = JoinMultiString(list);
  ASSERT_EQ(RegSetValueExW(key.get(), kPending, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                           static_cast<DWORD>(data.size() * 2)),
            ERROR_SUCCESS);
}

// Checks every entry, sources and targets alike, once PendingPathAsFileName has turned it into a
// file name. The comparison ignores case (the TRUE argument), so "TWO.DLL" would match "two.dll".
bool Names(const std::vector<std::u16string>& list, const std::u16string& path) {
  for (const std::u16string& s : list)
    if (CompareStringOrdinal(W(PendingPathAsFileName(s)), -1, W(path), -1, TRUE) == CSTR_EQUAL) return true;
  return false;
}

// Returns the full paths of the files in folder whose names start with "VQT", the prefix of the
// temporary files in these tests. An empty result shows that a write left nothing behind.
std::vector<std::u16string> TempFilesIn(const std::u16string& folder) {
  std::vector<std::u16string> found;
  for (const std::u16string& name : FilesIn(folder))
    if (name.rfind(u"VQT", 0) == 0) found.push_back(folder + u"\\" + name);
  return found;
}

// A share mode of 0 makes any other open, write or delete of the file fail while the handle lives;
// this is how the tests make a target "in use". Callers check the handle, because a failed open
// gives an invalid one.
UniqueHandle HoldExclusively(const std::u16string& path) {
  return UniqueHandle(CreateFileW(W(path), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
}

// If GetFileAttributesExW fails, the zero-initialised data yields an all-zero time.
FILETIME LastWrite(const std::u16string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  GetFileAttributesExW(W(path), GetFileExInfoStandard, &data);
  return data.ftLastWriteTime;
}

// Runs a program of the prefix and waits for it (at most a minute).
DWORD RunAndWaitFor(std::wstring command) {
  // The command is taken by value because CreateProcessW needs a writable command-line buffer.
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // Returns 1000 when the program cannot be started and 1001 when it ran past the minute. The
  // callers expect 0, so either case fails their check.
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 1000;
  // Both handles are closed on every return path, including the time-out.
  UniqueHandle process(pi.hProcess), thread(pi.hThread);
  if (WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0) {
    // The process is ended on a time-out so that a hung program does not outlive the test.
    TerminateProcess(pi.hProcess, 1);
    return 1001;
  }
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  return code;
}

// The pending-operations value is machine-wide, so SetUp saves it and TearDown puts it back; each
// test can then register operations freely. The failure summary's length is also saved, so that
// NewFailures shows only what the test itself added.
class DeferredOpsTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    saved_pending_ = PendingList();
    failures_before_ = FailureSummary().size();
    // The working log must be open for Log() to see the lines that the operations write.
    ASSERT_TRUE(OpenWorkingLog());
  }
  void TearDown() override {
    DiscardWorkingLog();
    SetPendingList(saved_pending_);
    RecordsTest::TearDown();
  }
  std::u16string NewFailures() const { return FailureSummary().substr(failures_before_); }
  std::string Log() const { return ReadAll(WorkingLogPath()); }
  std::u16string Path(const std::u16string& name) const { return folder() + u"\\" + name; }

 private:
  std::vector<std::u16string> saved_pending_;
  std::size_t failures_before_ = 0;
};

// Neither "a" nor "b" exists beforehand, so the write itself creates the folders. The date, 29
// February, also checks that a leap day comes back whole.
TEST_F(DeferredOpsTest, WritesThroughMissingFoldersWithTimesAndAttributes) {
  const std::u16string target = Path(u"a\\b\\c.bin");
  const FileDateTime when{2024, 2, 29, 13, 14, 15};
  ASSERT_TRUE(WriteFileWithReplacement(target, WriteSource::Memory(Bytes("new bytes")), when,
                                       FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, false));
  EXPECT_EQ(ReadAll(target), "new bytes");
  SYSTEMTIME st{};
  const FILETIME ft = LastWrite(target);
  FileTimeToSystemTime(&ft, &st);
  EXPECT_EQ((std::vector<int>{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond}),
            (std::vector<int>{2024, 2, 29, 13, 14, 15}));
  // The file is now read-only, and the second write below has to get through that attribute.
  EXPECT_TRUE(GetFileAttributesW(W(target)) & FILE_ATTRIBUTE_READONLY);

  // The product's option clears restrictive attributes after a first failed attempt; a file the
  // write made read-only is written again with it. (Wine running as root opens read-only files for
  // writing all the same, so the failure itself is not shown here.)
  Context().settings.ProductFlags |= 1ull << 19;
  ASSERT_TRUE(WriteFileWithReplacement(target, WriteSource::Memory(Bytes("again")), {}, kKeepAttributes, false));
  EXPECT_EQ(ReadAll(target), "again");
  // The replacement leaves no temporary file in the subfolder.
  EXPECT_TRUE(TempFilesIn(folder() + u"\\a\\b").empty());
}

TEST_F(DeferredOpsTest, StreamsARangeOfAnOpenFile) {
  // 3 << 20 is 3,145,728 bytes. The value i * 7 + i / 4096 differs with both the position and the
  // 4 KiB block, so a block that is repeated or shifted changes the content.
  std::string payload(3 << 20, '\0');  // larger than one copy block
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7 + i / 4096);
  // "HEAD!" takes 5 bytes, so the range from offset 5 with the payload's length picks the payload
  // out exactly, leaving both "HEAD!" and "TAIL" outside.
  ASSERT_TRUE(WriteAll(Path(u"source.bin"), "HEAD!" + payload + "TAIL"));
  UniqueHandle source(CreateFileW(W(Path(u"source.bin")), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                  nullptr));
  ASSERT_TRUE(source);
  const auto size = static_cast<std::int64_t>(payload.size());
  ASSERT_TRUE(WriteFileWithReplacement(Path(u"out.bin"), WriteSource::FileRange(source.get(), 5, size), {},
                                       kKeepAttributes, false));
  // EXPECT_TRUE is used here, so a mismatch does not print two 3 MB strings.
  EXPECT_TRUE(ReadAll(Path(u"out.bin")) == payload);

  // A range past the end of the source is a failed write, reported, never a short file called done.
  EXPECT_FALSE(WriteFileWithReplacement(Path(u"short.bin"), WriteSource::FileRange(source.get(), 5, size + 100), {},
                                        kKeepAttributes, false));
  // The failed write is recorded in the failure summary under the target's name.
  EXPECT_NE(NewFailures().find(u"short.bin"), std::u16string::npos);
  // A negative length is thrown as a CorruptPackage, not reported as an ordinary failed write.
  EXPECT_THROW(WriteFileWithReplacement(Path(u"x.bin"), WriteSource::FileRange(source.get(), 0, -1), {},
                                        kKeepAttributes, false),
               CorruptPackage);
}

TEST_F(DeferredOpsTest, TargetUnlockedWithinTheAttemptsIsWrittenNormally) {
  const std::u16string target = Path(u"busy.dll");
  ASSERT_TRUE(WriteAll(target, "old"));
  UniqueHandle hold = HoldExclusively(target);
  ASSERT_TRUE(hold);
  std::thread release([&] {
    // The target is released after the first attempt has failed but before the attempts run out,
    // so a later attempt succeeds.
    Sleep(40);  // between the first attempt and the last, 50 ms apart
    hold.reset();
  });
  // It starts as true, so the check below proves the call set it to false.
  bool registered = true;
  const bool ok = WriteFileWithReplacement(target, WriteSource::Memory(Bytes("new")), {}, kKeepAttributes, true,
                                           &registered);
  release.join();
  EXPECT_TRUE(ok);
  // Because it succeeded within the attempts, the write made no pending entry and set no restart
  // flag.
  EXPECT_FALSE(registered);
  EXPECT_EQ(ReadAll(target), "new");
  EXPECT_TRUE(TempFilesIn(folder()).empty());
  EXPECT_FALSE(Names(PendingList(), target));
  EXPECT_FALSE(Context().settings.ProductFlags & kFlagRestartPending);
}

// A target held open for the whole run: the new bytes go beside it and replace it at the restart,
// which Wine performs with "wineboot -r".
TEST_F(DeferredOpsTest, LockedTargetIsReplacedAtTheNextRestart) {
  const std::u16string target = Path(u"locked.dll");
  ASSERT_TRUE(WriteAll(target, "old"));
  UniqueHandle hold = HoldExclusively(target);
  ASSERT_TRUE(hold);
  bool registered = false;
  // The call returns false even though it registered a replacement; the result means only that the
  // file could not be written now.
  EXPECT_FALSE(WriteFileWithReplacement(target, WriteSource::Memory(Bytes("new")), {2025, 6, 1, 8, 0, 0},
                                        kKeepAttributes, true, &registered));
  EXPECT_TRUE(registered);
  EXPECT_TRUE(Context().settings.ProductFlags & kFlagRestartPending);
  const std::vector<std::u16string> temps = TempFilesIn(folder());
  ASSERT_EQ(temps.size(), 1u);
  EXPECT_EQ(ReadAll(temps[0]), "new");
  const std::vector<std::u16string> pending = PendingList();
  // The pending list holds the pair: the temporary file as the source and the target as the
  // destination.
  EXPECT_TRUE(Names(pending, temps[0]));
  EXPECT_TRUE(Names(pending, target));
  const std::string log = Log();
  EXPECT_NE(log.find("was successfully registered for replacement.\r\nTemporary file is \""), std::string::npos) << log;
  EXPECT_NE(log.find("Reboot will be required.\r\n"), std::string::npos);
  EXPECT_EQ(NewFailures(), u"") << "a registered replacement is not a failure";

  hold.reset();
  // Until the restart the target keeps its old bytes, even with the handle closed.
  EXPECT_EQ(ReadAll(target), "old");
  // wineboot -r carries out the pending operations, which replace the target and use up the
  // temporary file.
  ASSERT_EQ(RunAndWaitFor(L"wineboot.exe -r"), 0u);
  EXPECT_EQ(ReadAll(target), "new");
  EXPECT_FALSE(Exists(temps[0]));
  EXPECT_FALSE(Names(PendingList(), target));
}

TEST_F(DeferredOpsTest, MissingDriveIsReportedWithoutReplacement) {
  const DWORD drives = GetLogicalDrives();
  char16_t letter = 0;
  // Searches from Y down to M for a letter whose bit in the drive mask is clear. If only Y is
  // taken, for example, bit 24 is set and X is chosen.
  for (char16_t c = u'Y'; c > u'L' && !letter; --c)
    if (!(drives & (1u << (c - u'A')))) letter = c;
  ASSERT_NE(letter, 0);
  // The target uses the lowercase letter, yet the expected message below gives the drive in
  // uppercase.
  const std::u16string target = std::u16string(1, static_cast<char16_t>(letter + (u'a' - u'A'))) + u":\\Acme\\f.txt";
  bool registered = true;
  EXPECT_FALSE(
      WriteFileWithReplacement(target, WriteSource::Memory(Bytes("x")), {}, kKeepAttributes, true, &registered));
  // A drive that is not present is not registered for a restart either.
  EXPECT_FALSE(registered);
  EXPECT_EQ(NewFailures(), u"\r\nUnable to write the file " + target + u"\r\nDrive " + std::u16string(1, letter) +
                               u": is not present.\r\n");
  EXPECT_FALSE(Context().settings.ProductFlags & kFlagRestartPending);
}

// A write that runs out of space leaves no partial file, and an old file it was to replace stays as
// it was, byte for byte.
TEST_F(DeferredOpsTest, FullDiskSetsTheStateAndLeavesNoPartialFile) {
  wchar_t letter[8] = {};
  if (!GetEnvironmentVariableW(L"MV_SMALL_DRIVE", letter, 8))
    GTEST_SKIP() << "this machine did not let the Wine session mount its small drive";
  const std::u16string drive = U(std::wstring(letter)) + u":";
  const std::string big(1 << 20, 'z');  // four times the drive
  // The first pass writes a new file and the second replaces one that exists; disk_full is reset
  // in each pass, so each pass must set it again.
  for (const char* old : {"", "the old file's own bytes"}) {
    const std::u16string target = drive + (*old ? u"\\replaced.bin" : u"\\big.bin");
    if (*old) ASSERT_TRUE(WriteAll(target, old));
    Context().disk_full = false;
    bool registered = true;
    EXPECT_FALSE(
        WriteFileWithReplacement(target, WriteSource::Memory(Bytes(big)), {}, kKeepAttributes, true, &registered));
    EXPECT_FALSE(registered);
    EXPECT_TRUE(Context().disk_full) << Utf16ToUtf8(NewFailures());
    if (*old) EXPECT_EQ(ReadAll(target), old);
    else EXPECT_FALSE(Exists(target));
    EXPECT_TRUE(TempFilesIn(drive).empty());
    EXPECT_NE(NewFailures().find(FileNameOf(target) + u"\r\n"), std::u16string::npos);
    // Deletes the file so that the next pass and the next run begin on an empty drive.
    DeleteFileW(W(target));
  }
}

// A write abandoned half way (the bytes it streams stop coming: a cancelled run, a damaged package)
// never leaves a partial file under the target's name: a new file is not there, an old one is whole.
TEST_F(DeferredOpsTest, AnAbandonedWriteLeavesTheTargetWholeOrAbsent) {
  std::string payload(3 << 20, 'p');  // three copy blocks
  ASSERT_TRUE(WriteAll(Path(u"source.bin"), payload));
  UniqueHandle source(CreateFileW(W(Path(u"source.bin")), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                  nullptr));
  ASSERT_TRUE(source);
  // A type of the test's own, so that EXPECT_THROW can see the exception leave the write
  // unchanged.
  struct Abandoned {};
  for (const char* old : {"", "old"}) {
    const std::u16string target = Path(*old ? u"replaced.bin" : u"new.bin");
    if (*old) ASSERT_TRUE(WriteAll(target, old));
    WriteSource range = WriteSource::FileRange(source.get(), 0, static_cast<std::int64_t>(payload.size()));
    int blocks = 0;
    // Called once per block: the second call throws, in the middle of a three-block copy.
    range.await_bytes = [&blocks](std::uint64_t) {
      if (++blocks == 2) throw Abandoned{};
    };
    EXPECT_THROW(WriteFileWithReplacement(target, range, {}, kKeepAttributes, true), Abandoned);
    // A count of exactly 2 shows that no further block was requested after the throw.
    EXPECT_EQ(blocks, 2);
    if (*old) EXPECT_EQ(ReadAll(target), old);
    else EXPECT_FALSE(Exists(target));
    EXPECT_TRUE(TempFilesIn(folder()).empty());
  }
}

// Replacing an existing file keeps what belongs to the file rather than to its bytes: its attributes
// (merged with the record's) and its place; the record's times are set.
TEST_F(DeferredOpsTest, AReplacedFileKeepsItsAttributesAndTakesTheRecordsTimes) {
  const std::u16string target = Path(u"kept.txt");
  ASSERT_TRUE(WriteAll(target, "old"));
  ASSERT_TRUE(SetFileAttributesW(W(target), FILE_ATTRIBUTE_HIDDEN));
  const FileDateTime when{2023, 7, 14, 9, 30, 0};
  ASSERT_TRUE(WriteFileWithReplacement(target, WriteSource::Memory(Bytes("new")), when, kKeepAttributes, false));
  EXPECT_EQ(ReadAll(target), "new");
  // The hidden attribute survives the replacement because kKeepAttributes was given.
  EXPECT_TRUE(GetFileAttributesW(W(target)) & FILE_ATTRIBUTE_HIDDEN);
  SYSTEMTIME st{};
  const FILETIME ft = LastWrite(target);
  FileTimeToSystemTime(&ft, &st);
  EXPECT_EQ((std::vector<int>{st.wYear, st.wMonth, st.wDay, st.wHour}), (std::vector<int>{2023, 7, 14, 9}));
  EXPECT_TRUE(TempFilesIn(folder()).empty());
  // Clears the hidden attribute again before the fixture's TearDown.
  SetFileAttributesW(W(target), FILE_ATTRIBUTE_NORMAL);
}

// Three pending moves and a deletion; the set names one target (in another case): that pair alone
// goes and its temporary file is deleted.
TEST_F(DeferredOpsTest, CleanPendingOperationsDropsOnlyTheInstalledFiles) {
  std::vector<std::u16string> list;
  for (const char16_t* name : {u"one", u"two", u"three"}) {
    const std::u16string source = Path(std::u16string(u"VQT") + name + u".tmp");
    ASSERT_TRUE(WriteAll(source, "pending"));
    // A pair is a source followed by its destination; the "!" before a destination asks that it
    // replace an existing file.
    list.push_back(u"\\??\\" + source);
    list.push_back(u"!\\??\\" + Path(std::u16string(name) + u".dll"));
  }
  list.push_back(u"\\??\\" + Path(u"gone.txt"));
  // An empty destination makes the "gone.txt" entry a deletion, so entries 6 and 7 form one pair.
  list.push_back(u"");
  SetPendingList(list);

  FileNameSet installed;
  // It differs from "two.dll" only in case, yet it still matches. "elsewhere.dll" is in no entry,
  // so it removes nothing.
  installed.Add(Path(u"TWO.DLL"));
  installed.Add(Path(u"elsewhere.dll"));
  CleanPendingOperations(installed, false);
  // Only the pair at entries 2 and 3, for two.dll, is gone; the deletion pair remains as well.
  EXPECT_EQ(PendingList(), (std::vector<std::u16string>{list[0], list[1], list[4], list[5], list[6], list[7]}));
  EXPECT_FALSE(Exists(Path(u"VQTtwo.tmp")));
  EXPECT_TRUE(Exists(Path(u"VQTone.tmp")));
  EXPECT_TRUE(Exists(Path(u"VQTthree.tmp")));
  // The log gives the name as it appears in the list ("two.dll"), not as it was added to the set.
  EXPECT_NE(Log().find(Utf16ToUtf8(u"File \"" + Path(u"two.dll") + u"\" was removed from the list of pending moves.")),
            std::string::npos)
      << Log();
}

TEST_F(DeferredOpsTest, DeleteNowAtRestartOrToTheRecycleBin) {
  ASSERT_TRUE(WriteAll(Path(u"now.txt"), "x"));
  SetFileAttributesW(W(Path(u"now.txt")), FILE_ATTRIBUTE_READONLY);
  // With default options the file is deleted straight away, even though it is read-only.
  EXPECT_TRUE(DeleteFileDeferred(Path(u"now.txt"), {}));
  EXPECT_FALSE(Exists(Path(u"now.txt")));

  DeleteOptions missing;
  // The file is already gone, so this counts as a failure unless missing_is_success is set.
  EXPECT_FALSE(DeleteFileDeferred(Path(u"now.txt"), missing));
  missing.missing_is_success = true;
  EXPECT_TRUE(DeleteFileDeferred(Path(u"now.txt"), missing));

  ASSERT_TRUE(WriteAll(Path(u"later.txt"), "x"));
  DeleteOptions later;
  later.at_restart_only = true;
  // With at_restart_only the file stays where it is, and only a pending deletion is recorded.
  EXPECT_TRUE(DeleteFileDeferred(Path(u"later.txt"), later));
  EXPECT_TRUE(Exists(Path(u"later.txt")));
  EXPECT_TRUE(Names(PendingList(), Path(u"later.txt")));

  ASSERT_TRUE(WriteAll(Path(u"held.txt"), "x"));
  {
    UniqueHandle hold = HoldExclusively(Path(u"held.txt"));
    DeleteOptions fallback;
    // With default options a file that is held open cannot be deleted, and the call reports
    // failure.
    EXPECT_FALSE(DeleteFileDeferred(Path(u"held.txt"), {}));
    fallback.restart_on_failure = true;
    // restart_on_failure turns the same failure into a pending deletion and a success.
    EXPECT_TRUE(DeleteFileDeferred(Path(u"held.txt"), fallback));
    EXPECT_TRUE(Names(PendingList(), Path(u"held.txt")));
  }

  ASSERT_TRUE(WriteAll(Path(u"bin.txt"), "x"));
  DeleteOptions recycle;
  recycle.recycle = true;
  // With recycle set, the file leaves its folder.
  EXPECT_TRUE(DeleteFileDeferred(Path(u"bin.txt"), recycle));
  EXPECT_FALSE(Exists(Path(u"bin.txt")));
}

TEST_F(DeferredOpsTest, ConditionalDeletions) {
  ASSERT_TRUE(WriteAll(Path(u"a.tmp"), "0123456789"));
  ASSERT_TRUE(WriteAll(Path(u"b.tmp"), ""));
  ASSERT_TRUE(WriteAll(Path(u"c.log"), "12345"));
  ASSERT_TRUE(WriteAll(Path(u"keep.txt"), "k"));
  ASSERT_TRUE(WriteAll(Path(u"held.dat"), "h"));
  ASSERT_TRUE(WriteAll(Path(u"notes.tmpl"), "n"));  // its short name ends in ".TMP"
  // The read-only and hidden attributes do not stop the "*.tmp" record, which clears them.
  SetFileAttributesW(W(Path(u"b.tmp")), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  UniqueHandle hold = HoldExclusively(Path(u"held.dat"));
  std::vector<DeletionRecord> records{
      {"*.tmp", 5, "0", kDeleteWhenInstalling},                 // every .tmp file, attributes cleared
      {"c.log", 4, "999", kDeleteWhenInstalling},               // wrong size: kept
      {"%HERE%\\keep.txt", 0, "", kDeleteAtUninstall},          // not at installation
      {"held.dat", 0, "", kDeleteWhenInstalling | kDeleteAtRestartOnFailure},
  };
  // Replaces the first "%HERE%" (6 characters) with the test folder, so that the third record
  // names a full path.
  const auto expand = [&](std::u16string s) {
    const std::size_t at = s.find(u"%HERE%");
    if (at != std::u16string::npos) s.replace(at, 6, folder());
    return s;
  };
  RunConditionalDeletions(true, records, expand, folder());
  EXPECT_FALSE(Exists(Path(u"a.tmp")));
  EXPECT_FALSE(Exists(Path(u"b.tmp")));
  EXPECT_TRUE(Exists(Path(u"c.log")));
  // "*.tmp" is compared with long names, so a file whose long name ends in ".tmpl" is kept.
  EXPECT_TRUE(Exists(Path(u"notes.tmpl"))) << "matched through its short name only";
  EXPECT_TRUE(Exists(Path(u"keep.txt")));
  EXPECT_TRUE(Exists(Path(u"held.dat")));
  // held.dat is held open, so kDeleteAtRestartOnFailure turns its failed deletion into a pending
  // one and sets the restart flag.
  EXPECT_TRUE(Names(PendingList(), Path(u"held.dat")));
  EXPECT_TRUE(Context().settings.ProductFlags & kFlagRestartPending);
  const std::string log = Log();
  EXPECT_NE(log.find(Utf16ToUtf8(u"Deleted file: " + Path(u"a.tmp") + u"\r\n")), std::string::npos) << log;
  EXPECT_NE(log.find(Utf16ToUtf8(u"File \"" + Path(u"held.dat") + u"\" will be deleted after rebooting: ")),
            std::string::npos)
      << log;
  EXPECT_EQ(log.substr(log.size() - 4), "\r\n\r\n") << "an empty line ends the list";
  EXPECT_EQ(records.size(), 4u) << "installing leaves the records alone";

  // Uninstalling: the record that worked leaves the list, the others stay.
  hold.reset();
  RunConditionalDeletions(false, records, expand, folder());
  EXPECT_FALSE(Exists(Path(u"keep.txt")));
  // Uninstalling removes from the list only the record whose deletion was carried out.
  EXPECT_EQ(records.size(), 3u);

  // A record whose third field carries a month of 13 must stop the run as a damaged package.
  std::vector<DeletionRecord> damaged{{"x", 1, "2026/13/01", kDeleteWhenInstalling}};
  try {
    RunConditionalDeletions(true, damaged, expand, folder());
    ADD_FAILURE() << "a month of 13 was accepted";
  } catch (const CorruptPackage& e) {
    EXPECT_EQ(e.code(), 65);
  }
}

}  // namespace
}  // namespace mv::testing
