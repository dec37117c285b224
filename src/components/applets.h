// Control-panel applets: the name and class identifier a record gives, and the keys that make the
// applet appear in the control panel.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

// A registry key to create and the default value to set in it; `recorded` keys are removed again by
// the uninstaller (in the 64-bit view).
struct AppletKey {
  std::u16string path;  // "\HKLM\..." notation
  std::u16string value;
  bool recorded = false;
  bool operator==(const AppletKey&) const = default;
};

// What the applet's record asks for. `error` is the package error when it cannot be registered at
// all: 78 without a name, 79 without a class identifier. `refusal` is set instead when the identifier
// is not of the form "{8-4-4-4-12 hexadecimal digits}": it would name a key elsewhere (a backslash
// in it reaches outside the class key).
struct AppletPlan {
  int error = 0;
  std::u16string refusal;
  std::u16string name;
  std::u16string clsid;
  std::vector<AppletKey> keys;  // in the order they are made
};

// `name` is the record's S2 (UTF-8), `destination` the applet's path, `arguments` S5, `clsid` S6.
AppletPlan PlanApplet(std::string_view name, std::u16string_view destination, std::u16string_view arguments,
                      std::u16string_view clsid);

// The applet's open command: the path in double quotes, then a blank and the arguments when there are some.
std::u16string AppletCommand(std::u16string_view destination, std::u16string_view arguments);

// Whether `text` is a class identifier in braces: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
bool IsBracedGuid(std::u16string_view text);

}  // namespace mv
