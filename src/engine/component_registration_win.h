// The component steps after the file extraction: shared-file counts, COM servers, type libraries,
// driver packages, then the uninstaller's icon.
#pragma once

namespace mv {

void RegisterComponents();

}  // namespace mv
