// Placeholder until the game run lands: the game cannot be started.
#include "game/game_run.h"
#include "core/exit_status.h"
#include "core/log.h"

void prune_recordings() {}

int run_game()
{
    report_message(L"The game could not be started: the game run is not built yet.", MB_ICONERROR);
    return exit_failure;
}
