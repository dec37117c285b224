// The checks of a project's values that go beyond the form of each: what the installer would refuse
// or could not do, found before a byte is written. Every problem is named by its place.
#pragma once

#include "json_util.h"
#include "project.h"

namespace mvpack {

// Without looking at any file: the package's format version, each file's name and destination (the
// same rule as mvpack extract's, install_path.h), destination kind (the runtime's record check),
// flags, date and version text, two files installed to one place (case aside; names holding a
// variable are left out), the settings with a fixed set of values, the version texts the installer
// compares, and the settings and lists read back with the runtime's own readers and range checks.
void CheckProjectValues(const Project& project, Problems& problems);

// Each source is a regular file that can be opened for reading and is smaller than an installer's
// file size limit.
void CheckProjectSources(const Project& project, Problems& problems);

}  // namespace mvpack
