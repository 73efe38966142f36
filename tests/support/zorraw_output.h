// What zorraw prints on standard output for a conversion, as batch files read it.
#pragma once
#include <string>

namespace testing_support {

inline std::string converting(const std::string &raw, const std::string &pcx, const std::string &outcome)
{
    return "\nConverting file '" + raw + "' to PCX file '" + pcx + "'\n" + outcome;
}

inline const std::string success = "   Conversion Successful\n";

inline std::string failure(const std::string &reason)
{
    return "   Error: Could not convert file to PCX (" + reason + ")!\n";
}

}  // namespace testing_support
