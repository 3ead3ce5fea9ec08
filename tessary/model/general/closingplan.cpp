#include "tessary/model/general/closingplan.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace tessary {

void ClosingPlan::add(Step step) {
    if (step)
        m_steps.push_back([step = std::move(step)](const Then &then) { then(step()); });
}

void ClosingPlan::addLater(LaterStep step) {
    if (step)
        m_steps.push_back(std::move(step));
}

bool ClosingPlan::firstAsking(const void *subject) {
    if (std::find(m_asked.begin(), m_asked.end(), subject) != m_asked.end())
        return false;
    m_asked.push_back(subject);
    return true;
}

void ClosingPlan::carryOut(Then done) {
    // A step may ask again (a record another user changed meanwhile): the
    // steps are taken out first, so that a plan is carried out only once.
    auto steps = std::make_shared<std::vector<LaterStep>>(std::exchange(m_steps, {}));
    carryOutFrom(std::move(steps), 0, std::move(done));
}

void ClosingPlan::carryOutFrom(std::shared_ptr<std::vector<LaterStep>> steps, std::size_t next,
                               Then done) {
    // Steps that end at once go on in this loop; one that ends later goes on
    // from its own end. A step's Then counts once only.
    while (next < steps->size()) {
        struct Turn {
            bool returned = false;
            std::optional<bool> endedAtOnce;
            bool handedOn = false;
        };
        const auto turn = std::make_shared<Turn>();
        const LaterStep step = (*steps)[next];
        step([turn, steps, next, done](bool ok) {
            if (turn->handedOn)
                return;
            turn->handedOn = true;
            if (!turn->returned) {
                turn->endedAtOnce = ok;
                return;
            }
            if (!ok) {
                if (done)
                    done(false);
                return;
            }
            carryOutFrom(steps, next + 1, done);
        });
        turn->returned = true;
        if (!turn->endedAtOnce)
            return;
        if (!*turn->endedAtOnce) {
            if (done)
                done(false);
            return;
        }
        ++next;
    }
    if (done)
        done(true);
}

bool ClosingPlan::carryOut() {
    // A step still under way ends by itself; its result then reaches
    // nobody.
    const auto result = std::make_shared<std::optional<bool>>();
    carryOut([result](bool ok) { *result = ok; });
    return result->value_or(false);
}

} // namespace tessary
