#include "platform/com/object.h"

namespace com {

Object::~Object() = default;

} // namespace com
