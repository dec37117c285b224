/*
 * Builds the text that ends a driver's log line, from its success and the system's INF name, or
 * from the error code and its text.
 */
#include "components/drivers.h"

#include "base/text.h"

namespace mv {

std::u16string DriverResultText(bool succeeded, std::u16string_view destination_inf, std::uint32_t error,
                                std::u16string_view system_text) {
  if (succeeded) {
    if (destination_inf.empty()) return u"OK, but resulting filepath is unknown\r\n";
    return u"OK\r\nFinal driver location: " + std::u16string(destination_inf) + u"\r\n";
  }
  std::u16string text(system_text);
  // The system's text wins whenever it is present; the built-in text only fills in for the
  // unsigned-INF code.
  if (text.empty() && error == kNoCatalogForInf) text = u"The INF does not contain digital signature information.";
  // The code is printed in decimal from its unsigned value: 0xE000022F appears as 3758096943.
  return u"FAILED!  Code " + Decimal(error) + u": " + text + u"\r\n";
}

}  // namespace mv
