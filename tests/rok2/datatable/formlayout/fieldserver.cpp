// A server library whose field controls stand in for the library's own text
// box and check box, so that the data table can make its form view's
// controls by class name.

#include "platform/com/classfactory.h"
#include "tests/support/testfield.h"

namespace {

com::ObjectPtr makeField(const char *kind) {
    auto field = forms::makeControl<TestField>();
    field->kind = QString::fromLatin1(kind);
    field->hasLabel = true;
    field->labelWidth = 300;
    field->resize(120, 30); // 450 twips high
    return field;
}

const com::ClassEntry classes[] = {
    {"CorvaneVm2.txt", "{6D1A51E2-3A9B-4C8E-9A41-0C7F2B1D5E01}", [] { return makeField("txt"); }},
    {"CorvaneVm2.chk", "{6D1A51E2-3A9B-4C8E-9A41-0C7F2B1D5E02}", [] { return makeField("chk"); }},
};

const com::ServerInfo info{
    "TestFields",
    "{6D1A51E2-3A9B-4C8E-9A41-0C7F2B1D5E00}",
    classes,
    std::size(classes),
    {"1.0", "1.0", "Test fields", "Test fields", "testfields", "libtestfields.so"}};

} // namespace

CORVANE_SERVER_EXPORT const com::ServerInfo *CorvaneServerInfo() {
    return &info;
}
