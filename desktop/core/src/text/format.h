// Numbers put into words: sizes in decimal units, rates, sending progress,
// clock times, durations and calendar dates. Every text is in
// CURRENT_LANGUAGE; every decimal number goes through format_decimal, so the
// languages that write a decimal comma get one. No formatter fails, reads a
// clock or keeps state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvanta::text {

// `value` in fixed-point notation with exactly `decimals` digits after the
// point (none when 0), rounded to nearest (an exact tie goes to the even
// digit), then with every "." replaced by `separator` unless it is ".".
std::string format_decimal(double value, unsigned decimals, std::string_view separator);
// The same with the separator of CURRENT_LANGUAGE ("format.decimal_separator").
std::string format_decimal(double value, unsigned decimals);

// "unit.size" with {value: number_text, unit: the text of unit_key}.
std::string format_size_value(std::string_view number_text, std::string_view unit_key);

// A byte count in decimal units (1 kB = 1000 bytes); the unit is chosen on the
// exact byte count, not on the rounded number: GB with 2 decimals, MB and kB
// with 1, bytes as the integer. 999,999 bytes is "1000.0 kB".
std::string format_size(std::uint64_t bytes);
// As format_size with one decimal fewer: GB with 1, MB and kB with none.
std::string format_size_short(std::uint64_t bytes);

// "unit.rate": the rate in MB per second with 1 decimal.
std::string format_rate(double bytes_per_second);

// "transfer.sending" {done, count, sent, total}, the sizes always in GB with 2
// decimals.
std::string format_sending_progress(std::uint64_t done, std::uint64_t count,
                                    std::uint64_t sent_bytes, std::uint64_t total_bytes);

// An integer with at least two digits ("05", "42", "123").
std::string pad_two_digits(std::uint64_t value);

// "HH:MM:SS", each field at least two digits, hours not limited: 360000 s is
// "100:00:00". Not translated.
std::string format_clock(std::uint64_t seconds);

// Below an hour "time.minutes" {minutes, seconds as two digits}; from an hour
// on "time.hours" {hours, minutes as two digits} rounded to the nearest
// minute (3629 s is 1 h 00, 3630 s is 1 h 01).
std::string format_duration(std::uint64_t seconds);

// The UTC civil date of a Unix time (proleptic Gregorian calendar, no time
// zone) as "format.date" {day, month: "month.1" .. "month.12", year}.
std::string format_date(std::int64_t unix_seconds);

}  // namespace orvanta::text
