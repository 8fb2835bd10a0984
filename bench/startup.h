// The program's start-up on a large ledger: time to the first shown main window, against the plain
// loads of what the start-up reads.
#pragma once

#include <string>

#include "suite.h"

namespace bench {

// Runs the program `exe` (a copy of it, beside a data/ov.db3 of the start-up ledger) several times
// offscreen and prints the figures as table rows, also to `tableOut` when given; returns the exit code.
int startupMain(const std::string& exe, const std::string& tableOut);

}  // namespace bench
