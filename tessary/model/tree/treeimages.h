#pragma once

#include "platform/forms/imagelist.h"

namespace tessary {

// The tree's image list, in the order of NodeImage: root, connection,
// folders, tables, procedures, functions, trigger, sequences, and the script
// states of views and procedures, functions, triggers and sequences.
forms::ImageListPtr CreateTreeImageList();

} // namespace tessary
