// NMEA lines from outside through the input layer into the program's boat, as the
// serial ports hand them over (one line at a time, on two ports).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/nmea/NmeaHintPoster.h"
#include "model/nmea/NmeaInput.h"
#include "model/objects/NavObjectManager.h"
#include "model/vessel/NavBoat.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace helmora::fuzz;
    InitProcess();
    static CNavVesselBase* boat = [] {
        new CNavObjectManager(false); // the process's manager (g_pNavObjects), never ended
        return CreateOrFindBoat();
    }();
    if (!boat)
        return 0;
    CNmeaHintPoster hints([](int, void*) { return true; });
    CNmeaInput input(boat->NmeaSink(), hints);
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (std::int32_t line = 0; !rest.empty(); ++line) {
        const std::size_t end = rest.find('\n');
        std::string_view text = rest.substr(0, end);
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        input.Feed(text, 1 + line % 2);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return 0;
}
