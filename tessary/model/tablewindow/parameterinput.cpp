#include "tessary/model/tablewindow/parameterinput.h"

namespace tessary::Global {

ParameterInput InputCmdParameters;

std::int32_t AskCmdParameters(const ado::ParametersPtr &parameters) {
    return InputCmdParameters ? InputCmdParameters(parameters) : 0;
}

} // namespace tessary::Global
