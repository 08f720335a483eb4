/*
 * A Clock whose today() returns a stored date, 15 June 2024 until a test sets another.
 */
#pragma once
#include "records/clock.h"

namespace horavia::test {

class FixedClock final : public Clock {
public:
    explicit FixedClock(Date d = {2024, 6, 15}) : m_date(d) {}
    Date today() const override { return m_date; }
    void set(Date d) { m_date = d; }

private:
    Date m_date;
};

} // namespace horavia::test
