/*
 * Declares the late-bound formatter, which holds no state: Initialize does nothing and Format
 * works from its arguments alone.
 */
#pragma once

#include "interfaces/outside/helpers.h"

namespace CorvaneUtil {

class TextFormatter : public ITextFormatter {
public:
    void Initialize() override {}
    QString Format(const QString &templ, const vb::Variant &args) override;

    const com::DispatchTable *dispatchTable() const override;
    QString typeName() const override { return QStringLiteral("TextFormatter"); }
};

} // namespace CorvaneUtil
