// A command line that cannot be run as given (exit code 1).
#pragma once

#include <stdexcept>

namespace qcli {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace qcli
