#pragma once
// Today's date and the time of day, replaceable in tests.

#include "records.h"

namespace horavia {

// A moment of local time, as the program shows it to the user.
struct LocalTime {
    Date date;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual Date today() const = 0;
    // Clocks that only know the day give its start.
    virtual LocalTime now() const { return {today(), 0, 0, 0}; }
};

class SystemClock final : public Clock {
public:
    Date today() const override;
    LocalTime now() const override;
};

} // namespace horavia
