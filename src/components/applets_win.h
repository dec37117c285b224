// Control-panel applets: the class keys that show an applet in the control panel. Their removal is
// that of the recorded keys.
#pragma once

#include <string>

#include "package/file_record.h"

namespace mv {

// Registers the applet written to `path` from its record. A record without a name or class
// identifier is a damaged package (thrown); every other failure is logged.
void RegisterControlPanelApplet(const FileRecord& record, const std::u16string& path);

}  // namespace mv
