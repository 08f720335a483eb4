#pragma once
// Today's date, replaceable in tests.

#include "records.h"

namespace horavia {

class Clock {
public:
    virtual ~Clock() = default;
    virtual Date today() const = 0;
};

class SystemClock final : public Clock {
public:
    Date today() const override;
};

} // namespace horavia
