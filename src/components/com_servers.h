// COM servers: the registrar's command line and how its result and the server's own entry point make
// the registration's result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mv {

// The command line of regsvr32 at `registrar` (its full path) with `switches` ("/s", "/s /u") on `server`.
std::u16string RegistrarCommand(std::u16string_view registrar, std::u16string_view switches, std::u16string_view server);

// The registration's result: 0 when regsvr32 ended with 0; otherwise, when the server's own
// DllRegisterServer could be called, 0 if it reported success and its HRESULT if not; otherwise
// regsvr32's exit code (-1 when it did not start).
std::int64_t ComRegistrationResult(std::optional<std::uint32_t> registrar_exit, std::optional<std::int32_t> entry_point);

// What the log line gets for that result: "OK" or "FAILED, code <result>", with the line end.
std::u16string ComRegistrationText(std::int64_t result);

}  // namespace mv
