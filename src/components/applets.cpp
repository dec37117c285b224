/*
 * Turns an applet record's name, path, arguments and class identifier into a plan: a package error
 * code, a refusal text, or four registry keys with their default values. A missing name falls back
 * to the destination's file name without its last extension. The class identifier must match the
 * braced 8-4-4-4-12 hexadecimal shape before any key path is built from it, so every key stays
 * under the class key or the namespace key.
 */
#include "components/applets.h"

#include "base/path.h"
#include "base/text.h"

namespace mv {

bool IsBracedGuid(std::u16string_view text) {
  // Each 'X' takes one hexadecimal digit of either case, and every other position must equal the
  // shape exactly: braces at indexes 0 and 37, dashes at 9, 14, 19 and 24, for 38 characters in
  // all.
  constexpr std::u16string_view kShape = u"{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
  if (text.size() != kShape.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (kShape[i] != u'X') {
      if (c != kShape[i]) return false;
    } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
      return false;
    }
  }
  return true;
}

std::u16string AppletCommand(std::u16string_view destination, std::u16string_view arguments) {
  std::u16string command = u"\"" + std::u16string(destination) + u"\"";
  if (!arguments.empty()) command += u" " + std::u16string(arguments);
  return command;
}

AppletPlan PlanApplet(std::string_view name, std::u16string_view destination, std::u16string_view arguments,
                      std::u16string_view clsid) {
  AppletPlan plan;
  plan.name = Utf8ToUtf16(name);
  if (plan.name.empty()) {
    std::u16string file = FileNameOf(std::u16string(destination));
    // Only the last dot is cut: "setup.cpl" gives "setup", "a.b.cpl" gives "a.b", and "applet"
    // without a dot stays whole.
    const std::size_t dot = file.rfind(u'.');
    if (dot != std::u16string::npos) file.resize(dot);
    plan.name = std::move(file);
  }
  if (plan.name.empty()) {
    plan.error = 78;
    return plan;
  }
  plan.clsid = std::u16string(clsid);
  if (plan.clsid.empty()) {
    plan.error = 79;
    return plan;
  }
  if (!IsBracedGuid(plan.clsid)) {
    plan.refusal = u"The class identifier \"" + plan.clsid + u"\" is not of the form {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.";
    return plan;
  }
  const std::u16string class_key = u"\\HKLM\\Software\\Classes\\CLSID\\" + plan.clsid;
  const std::u16string path(destination);
  // Only the class key and the namespace key are marked as recorded; DefaultIcon and the open
  // command's key are not.
  plan.keys = {
      {class_key, plan.name, true},
      {class_key + u"\\DefaultIcon", path, false},
      {class_key + u"\\Shell\\Open\\Command", AppletCommand(destination, arguments), false},
      {u"\\HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ControlPanel\\NameSpace\\" + plan.clsid,
       plan.name, true},
  };
  return plan;
}

}  // namespace mv
