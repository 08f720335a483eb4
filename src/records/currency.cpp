#include "currency.h"

#include <cmath>

namespace horavia {

Currency Currency::fromDouble(double value)
{
    // nearbyint uses the default rounding mode: to nearest, halves to even.
    return Currency{static_cast<std::int64_t>(std::nearbyint(value * 10000.0))};
}

} // namespace horavia
