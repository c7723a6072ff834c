/*
 * Ends the simulation with a message on stderr, also when an address text does not parse.
 */
#include "sim/sim_fatal.h"

#include <cstdio>
#include <cstdlib>

namespace veskar::sim {

void simFatal(std::string_view message)
{
    // The precision bounds the print, as a string_view need not end in a null.
    std::fprintf(stderr, "veskar simulation: %.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    std::abort();
}

platform::Ipv4Address ipv4(std::string_view dotted)
{
    const auto address = platform::Ipv4Address::parse(dotted);
    if (!address) {
        simFatal("not a dotted address: " + std::string(dotted));
    }
    return *address;
}

} // namespace veskar::sim
