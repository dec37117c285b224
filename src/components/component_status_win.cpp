#include "components/component_status_win.h"

#include "components/component_status.h"
#include "context/install_context_win.h"
#include "context/progress.h"

namespace mv {

// Sets the progress page's status path from the language's text 77 with the item put in.
void ShowComponentStatus(const std::u16string& item) { SetStatusPath(ComponentStatus(LanguageText(77), item)); }

}  // namespace mv
