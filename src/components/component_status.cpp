/*
 * Fills a status pattern's placeholder with the item being registered.
 */
#include "components/component_status.h"

namespace mv {

std::u16string ComponentStatus(std::u16string_view pattern, std::u16string_view item) {
  constexpr std::u16string_view kPlaceholder = u"<file>";
  const std::size_t at = pattern.find(kPlaceholder);
  if (at == std::u16string_view::npos) return std::u16string(item);
  std::u16string text(pattern);
  text.replace(at, kPlaceholder.size(), item);
  return text;
}

}  // namespace mv
