// Driver packages installed from INF files: the texts that report each one's result.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mv {

// The error an unsigned INF gives (ERROR_NO_CATALOG_FOR_OEM_INF).
inline constexpr std::uint32_t kNoCatalogForInf = 0xE000022Fu;

// What follows "Installing driver "<path>"..." in the log. On success `destination_inf` is the name the
// system gave the copy (empty when it did not say). On failure `system_text` is the system's text for
// `error`; the unsigned-INF error gets a text of its own when the system has none.
std::u16string DriverResultText(bool succeeded, std::u16string_view destination_inf, std::uint32_t error,
                                std::u16string_view system_text);

}  // namespace mv
