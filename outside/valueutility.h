/*
 * Declares the stateless helper for value and text conversion, reached through its interface or by
 * name through the dispatch table.
 */
#pragma once

#include "interfaces/outside/helpers.h"

namespace CorvaneUtil {

class ValueUtility : public IValueUtility {
public:
    // Several parameters here are non-const references, so callers need a named variable, although
    // the implementations only read them.
    QString CutAtNull(QString &s) override;
    QString SqlLiteral(const vb::Variant &v) override;
    QString JoinArray(vb::Variant &a) override;
    vb::Variant SplitArray(QString &s) override;
    vb::Variant ArrayToStored(vb::Variant &a) override;
    vb::Variant ArrayFromStored(vb::Variant &stored) override;
    vb::Variant ConvertToVarType(std::int16_t vt, const vb::Variant &v, bool fKeepEmpty,
                                 bool fRaise) override;
    QString ToLiteral(const vb::Variant &v) override;
    vb::Variant FromLiteral(QString &s) override;

    const com::DispatchTable *dispatchTable() const override;
    QString typeName() const override { return QStringLiteral("ValueUtility"); }
};

} // namespace CorvaneUtil
