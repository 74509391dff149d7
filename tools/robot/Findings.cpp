/*
 * Turns findings into text, gathers the differences of one step without stopping at the first, and
 * keeps a list that parallel runs can fill under a lock.
 */
#include "robot/Findings.hpp"

namespace E2E {

std::string Describe(const Finding& finding)
{
    std::string text = finding.where + ", step \"" + finding.step + "\": " + finding.what;
    if (!finding.run.empty()) {
        text += " [run " + finding.run + "]";
    }
    return text;
}

void Expect::True(bool holds, std::string_view what)
{
    if (!holds) {
        _differences.emplace_back(what);
    }
}

void Expect::Equal(std::string_view what, const nlohmann::json& actual, const nlohmann::json& expected)
{
    // A null actual value is reported as missing. Numbers compare by value, so 1 and 1.0 count as
    // equal.
    if (actual != expected) {
        _differences.push_back(std::string(what) + " is " + (actual.is_null() ? "missing" : actual.dump()) +
                               ", expected " + expected.dump());
    }
}

void FindingList::Add(Finding finding)
{
    std::lock_guard guard(_lock);
    _findings.push_back(std::move(finding));
}

std::vector<Finding> FindingList::All() const
{
    // Returns a copy, so the caller can go through it while other threads still add.
    std::lock_guard guard(_lock);
    return _findings;
}

bool FindingList::Empty() const
{
    std::lock_guard guard(_lock);
    return _findings.empty();
}

} // namespace E2E
