// The file extraction: the file data decoded into a temporary extraction file, then every file
// record written to its destination under the overwrite rules, then the clean-up.
#pragma once

#include <windows.h>

#include <string>

#include "engine/install_lists.h"
#include "lib/file_object_win.h"

namespace mv {

// The run's lists, filled by ExtractFiles and read by the later steps.
InstallLists& RunInstallLists();

// Creates the extraction file, where the file data is decoded: a new file under an unguessable name
// in the temporary folder, opened for reading and writing and shared with nobody, deleted when its
// handle closes and registered for deletion at the next restart as soon as it exists, so that it
// never outlives a killed installer. A failure ends the run through the fatal path.
void OpenExtractionFile(FileObject& extraction);
// Closes it, which deletes it, and drops its entry among the operations pending until restart again.
void CloseExtractionFile(FileObject& extraction);

// Decodes the file data of the installer `file` and installs every file. A damaged package throws
// CorruptPackage; a failure of the extraction file itself ends the run through the fatal path.
void ExtractFiles(HANDLE file);

// The version of a file from its version resource ("FileVersion" of the first listed translation,
// else of US English with Windows-1252), commas turned into full stops; "" when it has none.
std::u16string FileVersionOf(const std::u16string& path);

}  // namespace mv
