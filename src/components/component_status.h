// The status line while a component is registered.
#pragma once

#include <string>
#include <string_view>

namespace mv {

// The status text `pattern` (the language's text 77) with its "<file>" replaced by `item`; the item
// alone when the pattern is empty or names no "<file>".
std::u16string ComponentStatus(std::u16string_view pattern, std::u16string_view item);

}  // namespace mv
