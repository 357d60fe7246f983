/*
 * Converts between a serial date held as a double and calendar parts, text and the clock. The
 * serial counts whole days from 1899-12-30, with the time of day as a fraction. fromParts and
 * fromText build a serial; parts splits one back, and toText and utcParts work from parts.
 * Calendar arithmetic counts days from 1970-01-01, and epochOffsetDays converts between that count
 * and day 0 of the serial. A negative serial keeps its time as a positive fraction, so both
 * directions split the value by magnitude.
 */
#include "imaging/output/DateValue.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <string_view>

namespace {

constexpr int64_t secondsPerDay = 86400;
// Days from 1970-01-01 to the system's day 0, 1899-12-30.
constexpr int64_t epochOffsetDays = -25569;

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day)
{
    // Counting years from March puts the leap day last, so dayOfYear needs no leap test; an era of
    // 400 years holds 146097 days. For 1970-01-01: year 1969, era 4, yearOfEra 369, dayOfYear 306,
    // dayOfEra 135080, and 4 * 146097 + 135080 = 719468, which the last line subtracts to give 0.
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void civilFromDays(int64_t days, int32_t& year, int32_t& month, int32_t& day)
{
    // Inverse of daysFromCivil. Days 0 gives dayOfEra 135080, yearOfEra 369, dayOfYear 306 and
    // monthIndex 10, hence day 1, month 1 and year 1970, since January and February count toward
    // the following year.
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    day = int32_t(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = int32_t(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    year = int32_t(yearOfEra + era * 400 + (month <= 2));
}

bool isLeap(int32_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int32_t daysInMonth(int32_t year, int32_t month)
{
    static constexpr int32_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : days[month - 1];
}

// Reads numbers separated by one separator, with spaces allowed around them; false when the
// text holds anything else or more than maxCount numbers.
bool readNumbers(std::string_view text, char separator, int32_t* numbers, int& count, int maxCount)
{
    count = 0;
    size_t position = 0;
    while (true) {
        while (position < text.size() && text[position] == ' ')
            ++position;
        int32_t value = 0;
        // from_chars takes no plus sign or leading space, which is why spaces are skipped here. A
        // minus sign parses, but value < 0 refuses it. A number beyond maxCount fails instead of
        // being dropped, so "1:2:3:4" is no time.
        const auto [end, error] = std::from_chars(text.data() + position, text.data() + text.size(), value);
        if (error != std::errc() || count == maxCount || value < 0)
            return false;
        numbers[count++] = value;
        position = size_t(end - text.data());
        while (position < text.size() && text[position] == ' ')
            ++position;
        if (position == text.size())
            return true;
        if (text[position] != separator)
            return false;
        ++position;
    }
}

// A leap second has no place in the system's dates: it is held at 59.
DateValue::Parts partsOf(const std::tm& fields)
{
    DateValue::Parts p;
    p.year = fields.tm_year + 1900;
    p.month = fields.tm_mon + 1;
    p.day = fields.tm_mday;
    p.hour = fields.tm_hour;
    p.minute = fields.tm_min;
    p.second = fields.tm_sec > 59 ? 59 : fields.tm_sec;
    return p;
}

} // namespace

bool DateValue::fromParts(const Parts& p, DateValue& date)
{
    // Each day is checked against its own month with leap years, so 1900-02-29 fails and
    // 2000-02-29 passes.
    if (p.year < 100 || p.year > 9999 || p.month < 1 || p.month > 12 || p.day < 1
        || p.day > daysInMonth(p.year, p.month) || p.hour < 0 || p.hour > 23 || p.minute < 0 || p.minute > 59
        || p.second < 0 || p.second > 59)
        return false;
    // For 1970-01-01 06:00:00, days is 0 + 25569 and time is 21600 / 86400 = 0.25, giving serial
    // 25569.25. For 1899-12-29 06:00:00, days is -1 and the serial is -1.25.
    const int64_t days = daysFromCivil(p.year, p.month, p.day) - epochOffsetDays;
    const double time = double(p.hour * 3600 + p.minute * 60 + p.second) / secondsPerDay;
    // Before day 0 the fraction still counts forward from midnight, so it is added away from zero.
    date.serial = days >= 0 ? double(days) + time : double(days) - time;
    return true;
}

DateValue::Parts DateValue::parts() const
{
    const double whole = std::trunc(serial);
    int64_t days = int64_t(whole);
    // Rounding to the second can reach a whole day: a fraction of 0.9999999 gives 86400 s. That
    // day is carried away from zero, the same direction fromParts stored it.
    int64_t seconds = std::llround(std::fabs(serial - whole) * secondsPerDay);
    if (seconds >= secondsPerDay) {
        seconds -= secondsPerDay;
        days += serial < 0 ? -1 : 1;
    }
    Parts result;
    civilFromDays(days + epochOffsetDays, result.year, result.month, result.day);
    result.hour = int32_t(seconds / 3600);
    result.minute = int32_t(seconds / 60 % 60);
    result.second = int32_t(seconds % 60);
    return result;
}

bool DateValue::utcParts(Parts& utc) const
{
    // The parts are read as local time: mktime turns them into a clock value, and gmtime_r reads
    // it back in UTC, shifting by the zone's offset for that date.
    const Parts local = parts();
    std::tm fields{};
    fields.tm_year = local.year - 1900;
    fields.tm_mon = local.month - 1;
    fields.tm_mday = local.day;
    fields.tm_hour = local.hour;
    fields.tm_min = local.minute;
    fields.tm_sec = local.second;
    fields.tm_isdst = -1;   // the zone's own rule for that date decides summer time
    errno = 0;
    const std::time_t clock = std::mktime(&fields);
    std::tm converted{};
    // -1 is also one second before 1970 in UTC; only errno tells a failure.
    if ((clock == std::time_t(-1) && errno != 0) || !gmtime_r(&clock, &converted))
        return false;
    utc = partsOf(converted);
    return true;
}

std::string DateValue::toText() const
{
    const Parts p = parts();
    // hasDate tests the serial's whole days, not the parts. Day 0 without a time still prints as
    // 1899/12/30, while day 0 with a time prints the time alone.
    const bool hasDate = std::trunc(serial) != 0;
    const bool hasTime = p.hour != 0 || p.minute != 0 || p.second != 0;
    char buffer[64];
    if (hasDate && hasTime)
        std::snprintf(buffer, sizeof buffer, "%d/%d/%d %d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                      p.second);
    else if (hasDate || !hasTime)
        std::snprintf(buffer, sizeof buffer, "%d/%d/%d", p.year, p.month, p.day);
    else
        std::snprintf(buffer, sizeof buffer, "%d:%02d:%02d", p.hour, p.minute, p.second);
    return buffer;
}

bool DateValue::fromText(const std::string& text, DateValue& date)
{
    std::string_view rest(text);
    while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);
    while (!rest.empty() && rest.back() == ' ')
        rest.remove_suffix(1);
    if (rest.empty())
        return false;

    std::string_view datePart;
    std::string_view timePart;
    const size_t colon = rest.find(':');
    if (colon == std::string_view::npos) {
        datePart = rest;
    } else {
        // The last space before the first colon splits date from time, so "1970 / 1 / 1 6:00"
        // keeps its inner spaces in the date. With no such space, the whole text is a time.
        const size_t space = rest.rfind(' ', colon);
        if (space == std::string_view::npos) {
            timePart = rest;
        } else {
            datePart = rest.substr(0, space);
            timePart = rest.substr(space + 1);
        }
    }

    Parts p;
    if (!datePart.empty()) {
        int32_t numbers[3];
        int count = 0;
        // Any slash makes '/' the separator, so a mix such as "1970/1-1" fails in readNumbers.
        const char separator = datePart.find('/') != std::string_view::npos ? '/' : '-';
        if (!readNumbers(datePart, separator, numbers, count, 3) || count != 3)
            return false;
        p.year = numbers[0];
        p.month = numbers[1];
        p.day = numbers[2];
    }
    if (!timePart.empty()) {
        int32_t numbers[3] = {0, 0, 0};
        int count = 0;
        // numbers starts at zero, so "6:30" reads as 06:30:00.
        if (!readNumbers(timePart, ':', numbers, count, 3) || count < 2)
            return false;
        p.hour = numbers[0];
        p.minute = numbers[1];
        p.second = numbers[2];
    }
    if (datePart.empty()) {
        // A time alone lies on day 0.
        if (p.hour > 23 || p.minute > 59 || p.second > 59)
            return false;
        // A time alone bypasses the year range of fromParts and gives a serial in [0, 1), such as
        // 0.25 for "6:00".
        date.serial = double(p.hour * 3600 + p.minute * 60 + p.second) / secondsPerDay;
        return true;
    }
    return fromParts(p, date);
}

DateValue DateValue::now()
{
    const std::time_t clock = std::time(nullptr);
    std::tm local{};
    localtime_r(&clock, &local);
    DateValue date;
    fromParts(partsOf(local), date);
    return date;
}
