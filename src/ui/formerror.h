// The error of a form description that cannot be built; its text is what the user is shown.
#pragma once

#include <stdexcept>

// A mistake in a form description: a data source it names that is not there, a malformed grid column
// entry, an unknown navigator button. Not a database error: nothing was asked of a data set.
class EFormError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
