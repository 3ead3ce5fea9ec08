#pragma once

#include <QString>

#include <cstdint>

namespace tessary::basLocale {

// A text of the program's own string table, in US English; for a number the
// table lacks, what the system's lookup of that number gives (nothing here).
QString LoadStringLang(std::int32_t id);

} // namespace tessary::basLocale
