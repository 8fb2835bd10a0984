// The one error type of the data set layer; its text is what the user is shown.
#pragma once

#include <stdexcept>
#include <string>

class EDatabaseError : public std::runtime_error {
public:
    // `resultCode`: SQLite's result code when SQLite refused something, else 0.
    explicit EDatabaseError(const std::string& text, int resultCode = 0)
        : std::runtime_error(text), m_resultCode(resultCode)
    {}
    int ResultCode() const noexcept { return m_resultCode; }

private:
    int m_resultCode;
};
