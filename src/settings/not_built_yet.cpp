// Placeholder until the renderer probe lands: lv.ini is not written.
#include "settings/settings.h"
#include "core/log.h"

void write_settings() { log_printf(L"%ls", L"lv.ini not written: the renderer probe is not built yet"); }
