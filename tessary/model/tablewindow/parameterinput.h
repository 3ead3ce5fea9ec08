#pragma once

#include "platform/ado/parameters.h"

#include <cstdint>
#include <functional>

namespace tessary::Global {

// Asks the user for the values of a command's parameters, as the SQL command
// window does: 0 when the user closed the dialog, 1 when the values were
// entered, 2 when they are also to be written out. Set by the program once
// the SQL command window is there.
using ParameterInput = std::function<std::int32_t(const ado::ParametersPtr &)>;
extern ParameterInput InputCmdParameters;

// Runs InputCmdParameters; 0 while none is set.
std::int32_t AskCmdParameters(const ado::ParametersPtr &parameters);

// Pastes the values of a command's parameters into the scribbling block as
// a table "<caption>: Parameters": the inputs first, then the outputs.
void WriteOutParameters(const QString &caption, const ado::ParametersPtr &parameters);

} // namespace tessary::Global
