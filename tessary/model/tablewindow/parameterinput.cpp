/*
 * Passes the request for parameter values on to a replaceable callback, and turns a parameter list
 * into one HTML table that is pasted into the scribbling block.
 */
#include "tessary/model/tablewindow/parameterinput.h"

#include "platform/ado/adoconstants.h"
#include "tessary/model/general/outsidehelpers.h"
#include "tessary/model/scribble/cscribbleblock.h"

namespace tessary::Global {

ParameterInput InputCmdParameters;

std::int32_t AskCmdParameters(const ado::ParametersPtr &parameters) {
    return InputCmdParameters ? InputCmdParameters(parameters) : 0;
}

void WriteOutParameters(const QString &caption, const ado::ParametersPtr &parameters) {
    QString rows;
    auto add = [&](const QString &direction, const ado::ParameterPtr &p) {
        // The rows so far go back in as {0}, so each new row lands after the earlier ones.
        rows = FormatText(QStringLiteral("{0}<tr><td>") + direction +
                              QStringLiteral("</td><td>{1}</td><td>{2}</td></tr>"),
                          {rows, p->Name(), ValueUtility().SqlLiteral(p->Value())});
    };
    for (const ado::ParameterPtr &p : *parameters)
        if (p->Direction() == ado::adParamInput || p->Direction() == ado::adParamInputOutput)
            add(QStringLiteral("Input"), p);
    // The range from adParamOutput to adParamReturnValue includes adParamInputOutput, so such a
    // parameter gets two rows, one in each pass, both showing its current value.
    for (const ado::ParameterPtr &p : *parameters)
        if (p->Direction() >= ado::adParamOutput && p->Direction() <= ado::adParamReturnValue)
            add(QStringLiteral("Output"), p);
    if (rows.isEmpty())
        return;
    ScribbleBlock().PasteTableFromHtml(
        FormatText(QStringLiteral("<table><caption>{0}: Parameters</caption><tr><th>Direction</th>"
                                  "<th>Name</th><th>Value</th></tr>{1}</table>"),
                   {caption, rows}));
}

} // namespace tessary::Global
