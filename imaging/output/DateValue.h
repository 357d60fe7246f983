#pragma once
// A date and time as the system keeps them: days since 30 December 1899, 00:00, the fraction
// being the time of day. Date 0 is that midnight. Texts use the system's short forms for the
// Chinese locale: "2024/3/5 14:07:09", a date alone without its time, a time alone without its
// date.

#include <cstdint>
#include <string>

struct DateValue {
    double serial = 0;

    struct Parts {
        int32_t year = 1899;
        int32_t month = 12;
        int32_t day = 30;
        int32_t hour = 0;
        int32_t minute = 0;
        int32_t second = 0;
    };

    // False for a date or time outside the system's range (years 100 to 9999).
    static bool fromParts(const Parts& parts, DateValue& date);
    // Rounded to the second.
    Parts parts() const;
    // The parts of this date read as local time, expressed in UTC; False when the clock cannot
    // express that local time.
    bool utcParts(Parts& utc) const;
    std::string toText() const;
    // Reads "y/m/d", "y-m-d", either followed by "h:mm" or "h:mm:ss", or a time alone; spaces
    // around the parts are allowed. False for anything else.
    static bool fromText(const std::string& text, DateValue& date);
    static DateValue now();

    friend bool operator==(const DateValue&, const DateValue&) = default;
};
