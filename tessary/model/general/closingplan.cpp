#include "tessary/model/general/closingplan.h"

#include <algorithm>
#include <utility>

namespace tessary {

void ClosingPlan::add(Step step) {
    if (step)
        m_steps.push_back(std::move(step));
}

bool ClosingPlan::firstAsking(const void *subject) {
    if (std::find(m_asked.begin(), m_asked.end(), subject) != m_asked.end())
        return false;
    m_asked.push_back(subject);
    return true;
}

bool ClosingPlan::carryOut() {
    // A step may ask again (a record another user changed meanwhile): the
    // steps are taken out first, so that a plan is carried out only once.
    const std::vector<Step> steps = std::exchange(m_steps, {});
    for (const Step &step : steps)
        if (!step())
            return false;
    return true;
}

} // namespace tessary
