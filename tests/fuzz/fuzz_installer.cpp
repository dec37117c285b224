// A whole installer file as it arrives: mvpack verify (the runtime's open sequence and every
// integrity check) and mvpack inspect, which must refuse exactly what verify does. Input: the
// installer file's bytes.
#include <cstdint>
#include <span>

#include "fuzz_support.h"
#include "inspect.h"
#include "opened_installer.h"
#include "package/corrupt.h"
#include "verify.h"

using namespace mv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  const mvpack::Verdict verdict = mvpack::VerifyInstaller(file);
  MV_FUZZ_CHECK(verdict.kind != mvpack::Verdict::kCorrupt || verdict.code > 0);

  // inspect refuses exactly what verify refuses.
  bool inspected = false;
  try {
    const nlohmann::json project = mvpack::InspectInstaller(file);
    (void)project.dump();
    inspected = true;
  } catch (const CorruptPackage&) {
  } catch (const FatalPackageError&) {
  } catch (const mvpack::NotAnInstaller&) {
  }
  MV_FUZZ_CHECK(inspected == (verdict.kind == mvpack::Verdict::kSound));
  return 0;
}
