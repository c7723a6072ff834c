#include "core/serial.h"

namespace veskar::core {

Serial nextSerial()
{
    static Serial last = 0; // one thread: no atomics needed
    return ++last;
}

} // namespace veskar::core
