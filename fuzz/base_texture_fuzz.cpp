// Feeds arbitrary bytes to the base-texture description reader: it must answer (a file refused
// with a reason, or configurations whose numbers are in range) without crashing or hanging.
#include "display/BaseTextureDescription.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray xml(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const tesuvo::display::BaseTextureDescription d =
        tesuvo::display::parseBaseTextureDescription(xml, "fuzz.xml");
    if (!d.ok && (!d.configs.empty() || d.error.isEmpty())) std::abort();
    for (const tesuvo::display::BaseTextureConfig& c : d.configs)
        for (float value : {c.u0, c.u1, c.v0, c.v1})
            if (!std::isfinite(value) || std::abs(value) > 1000) std::abort();
    return 0;
}
