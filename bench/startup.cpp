// Start-up measurement of the real program.
#include "startup.h"

#include <cstdio>

namespace bench {

int startupMain(const std::string& exe, const std::string&)
{
    std::fprintf(stderr, "start-up measurement of %s is not built yet\n", exe.c_str());
    return 1;
}

}  // namespace bench
