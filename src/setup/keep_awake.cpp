/*
 * Keeps one request across calls and passes what awake_flags makes of it to the system, with no
 * system call when the flags are zero.
 */
#include "setup/keep_awake.h"
#include "setup/awake_request.h"

static_assert(awake_continuous == ES_CONTINUOUS && awake_system_required == ES_SYSTEM_REQUIRED,
              "the flags of SetThreadExecutionState");

keep_awake_seams awake_seams = {SetThreadExecutionState};

static awake_request request;

void keep_awake_for_setup(int running)
{
    unsigned flags = awake_flags(&request, running);
    if (flags)
        awake_seams.set_thread_execution_state(flags);   // a refusal changes nothing for the player
}
