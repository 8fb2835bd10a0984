// The window tests' count of kill requests.
#include "apptestsupport.h"

namespace {

int g_killRequests = 0;

}  // namespace

int KillRequests() { return g_killRequests; }
void ResetKillRequests() { g_killRequests = 0; }
void CountKillRequest() { ++g_killRequests; }
