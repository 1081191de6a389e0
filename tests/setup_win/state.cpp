// The launcher's state record for in-process tests of the setup runner; the
// tests fill in what the launcher's run sequence would.
#include "core/launcher_state.h"
#include "core/text.h"

launcher_state_record launcher_state;

int form_path(wchar_t* out, const wchar_t* relative)
{
    return join_path(out, path_chars, launcher_state.install_dir, relative);
}
