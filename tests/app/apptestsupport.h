// What the window tests share: from the support library a ledger beside a pretend executable, another
// program's lock, the statement log and answers to modal windows; here the count of the error box's kills.
#pragma once

#include "file_lock.h"
#include "modal_answers.h"
#include "statement_log.h"
#include "temp_ledger.h"

// The times the error box's Cancel would have ended the program (the tests' kill handler counts them).
int KillRequests();
void ResetKillRequests();
// Installed as the kill handler by the tests' main.
void CountKillRequest();
