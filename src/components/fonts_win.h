// Fonts: registered in the system's font list and loaded, and removed again.
#pragma once

#include <string>

namespace mv {

// Registers the font file at `path` (in the fonts folder) under its face name and loads it; each
// failure is logged. True when the system's fonts changed (the caller broadcasts that once).
bool RegisterFont(const std::u16string& face, const std::u16string& path);

// Takes the font out of the list, unloads it and deletes its file from the fonts folder.
void RemoveFont(const std::u16string& face, const std::u16string& file_name);

}  // namespace mv
