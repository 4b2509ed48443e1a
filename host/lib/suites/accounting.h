// suites/: the services the host hands a plug-in: the handle, buffer,
// basic, property, registry and action-descriptor suites, the scripting
// procedures, the trace's wrapped procedure tables, fault injection and
// the accounting every one of them reports to.
//
// Problems the host notices in how a plug-in uses its services: leaks,
// double frees, unknown ids, lock imbalance, unreleased suites.
#pragma once

#include <string>
#include <vector>

namespace qhost {

class Accounting {
public:
    void report(std::string problem) { problems_.push_back(std::move(problem)); }
    const std::vector<std::string>& problems() const { return problems_; }
    bool clean() const { return problems_.empty(); }
    void clear() { problems_.clear(); }

private:
    std::vector<std::string> problems_;
};

}  // namespace qhost
