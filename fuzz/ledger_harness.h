// One run of the program's data handling over a file made of arbitrary bytes; shared by the fuzz target
// and the replay of its findings in the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Writes `data` as the ledger file at `path`, opens the three data sets on it, walks their rows, edits,
// writes and closes. Expected failures (the data sets' errors) are caught; anything else escapes.
void runLedgerOnBytes(const std::string& path, const std::uint8_t* data, std::size_t size);
