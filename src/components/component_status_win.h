// Shows a component's status line on the progress page.
#pragma once

#include <string>

namespace mv {

void ShowComponentStatus(const std::u16string& item);

}  // namespace mv
