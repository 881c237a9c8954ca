#include "live/computer/SoaringBegin.h"

#include "core/types/Unknown.h"

#include <atomic>
#include <cmath>

namespace {

std::atomic<double> s_soaringBegin{0.0};

} // namespace

double GetSoaringBegin() {
    return s_soaringBegin.load(std::memory_order_acquire);
}

void SetSoaringBegin(double time) {
    // A value that is no time at all means none.
    s_soaringBegin.store(std::isfinite(time) ? time : 0.0, std::memory_order_release);
}

bool HasSoaringBegin() {
    const double begin = GetSoaringBegin();
    return IsKnown(begin) && begin > 0.0;
}
