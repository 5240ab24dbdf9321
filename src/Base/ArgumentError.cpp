/*
 * Joins the text and the parameter name into what() for the base class and keeps both separately
 * for callers.
 */
#include "Base/ArgumentError.h"

namespace Quietwick::Base {

ArgumentError::ArgumentError(const std::string& text, const std::string& paramName)
    : std::invalid_argument(text + "\nParameter name: " + paramName), _text(text), _paramName(paramName) {}

ArgumentMissingError::ArgumentMissingError(const std::string& paramName)
    : ArgumentError("值不能为空。", paramName) {}

} // namespace Quietwick::Base
