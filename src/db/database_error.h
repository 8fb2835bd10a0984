// The one error type of the data set layer; its text is what the user is shown.
#pragma once

#include <stdexcept>
#include <string>

class EDatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
