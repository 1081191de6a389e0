/*
 * Calls for a new state just when running differs from what is held.
 */
#include "setup/awake_request.h"

unsigned awake_flags(awake_request* request, int running)
{
    if (!running == !request->held)
        return 0;
    request->held = running ? 1 : 0;
    return running ? awake_continuous | awake_system_required : awake_continuous;
}
