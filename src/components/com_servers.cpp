/*
 * Builds the regsvr32 command line and folds the registrar's exit code and the entry point's
 * HRESULT into one result and its log text.
 */
#include "components/com_servers.h"

#include "base/text.h"

namespace mv {

std::u16string RegistrarCommand(std::u16string_view registrar, std::u16string_view switches, std::u16string_view server) {
  return u"\"" + std::u16string(registrar) + u"\" " + std::u16string(switches) + u" \"" + std::u16string(server) + u"\"";
}

std::int64_t ComRegistrationResult(std::optional<std::uint32_t> registrar_exit, std::optional<std::int32_t> entry_point) {
  // An empty optional never equals 0, so a registrar that did not start falls through to the
  // checks below.
  if (registrar_exit == 0u) return 0;
  // Any non-negative HRESULT counts as success.
  if (entry_point) return *entry_point >= 0 ? 0 : *entry_point;
  return registrar_exit ? static_cast<std::int64_t>(*registrar_exit) : -1;
}

std::u16string ComRegistrationText(std::int64_t result) {
  return result == 0 ? std::u16string(u"OK\r\n") : u"FAILED, code " + Decimal(result) + u"\r\n";
}

}  // namespace mv
