/*
 * Keeps one process-wide switch in memory behind a getter and setter.
 */
#include "tessary/model/schema/readeroptions.h"

namespace tessary::ReaderOptions {

namespace {
// On until setProfessionalMode first changes it.
bool professional = true;
}

bool professionalMode() {
    return professional;
}

void setProfessionalMode(bool on) {
    professional = on;
}

} // namespace tessary::ReaderOptions
