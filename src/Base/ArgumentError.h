#pragma once

#include <stdexcept>
#include <string>

namespace Quietwick::Base {

// Raised only for programming errors a caller can avoid (a blank save directory, a missing
// settings record or state, a story session over a broken night), never for bad data.
// what() is the text, a line feed and "Parameter name: " with the argument's name.
class ArgumentError : public std::invalid_argument {
public:
    ArgumentError(const std::string& text, const std::string& paramName);

    const std::string& Text() const { return _text; }
    const std::string& ParamName() const { return _paramName; }

private:
    std::string _text;
    std::string _paramName;
};

// An argument that must be present was missing.
class ArgumentMissingError : public ArgumentError {
public:
    explicit ArgumentMissingError(const std::string& paramName);
};

} // namespace Quietwick::Base
