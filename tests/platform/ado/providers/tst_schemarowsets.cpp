#include "tests/platform/ado/providers/engines.h"
