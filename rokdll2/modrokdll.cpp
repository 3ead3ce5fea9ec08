/*
 * Keeps one registry pointer per thread, empty until GetRokCon fills it.
 */
#include "rokdll2/modrokdll.h"

namespace CorvaneVmDll2::modRokDll {

RokConsPtr &registry() {
    thread_local RokConsPtr rokCons;
    return rokCons;
}

} // namespace CorvaneVmDll2::modRokDll
