/*
 * Converts FAT date and time words to file-time ticks, and local file times to universal ones by
 * the single bias a test sets; that bias is the only state.
 */
#include "platform/host/host_internal.h"

namespace {

struct TimeState {
    int localBiasMinutes = 0;
};

TimeState& Time() {
    static TimeState state;
    return state;
}

bool IsLeapYear(unsigned year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

unsigned DaysInMonth(unsigned year, unsigned month) {
    static const unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

} // namespace

void HostResetTime() {
    Time() = TimeState();
}

void HostSetLocalTimeBias(int minutes) {
    Time().localBiasMinutes = minutes;
}

BOOL DosDateTimeToFileTime(WORD fatDate, WORD fatTime, LPFILETIME fileTime) {
    // Day in bits 0-4, month in 5-8, years since 1980 in 9-15, seconds in two-second units: date
    // 0x0021 is 1 January 1980.
    unsigned day = fatDate & 0x1F;
    unsigned month = (fatDate >> 5) & 0x0F;
    unsigned year = 1980u + (fatDate >> 9);
    unsigned second = (fatTime & 0x1F) * 2u;
    unsigned minute = (fatTime >> 5) & 0x3F;
    unsigned hour = fatTime >> 11;
    // Impossible fields fail: 29 February of a year that is not leap, or a seconds field of 30 or
    // more, which doubles to 60.
    if (fileTime == nullptr || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month) || hour > 23 || minute > 59 || second > 59) {
        return FALSE;
    }
    uint64_t days = 0;
    // Whole years from 1601, the file-time epoch.
    for (unsigned y = 1601; y < year; ++y) {
        days += IsLeapYear(y) ? 366 : 365;
    }
    for (unsigned m = 1; m < month; ++m) {
        days += DaysInMonth(year, m);
    }
    days += day - 1;
    uint64_t seconds = days * 86400 + hour * 3600u + minute * 60u + second;
    *fileTime = FileTimeOf(seconds * kTicksPerSecond);
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime) {
    if (localFileTime == nullptr || fileTime == nullptr) {
        return FALSE;
    }
    // Universal is local plus the bias: a bias of 60 minutes adds 36,000,000,000 ticks.
    int64_t bias =
        static_cast<int64_t>(Time().localBiasMinutes) * 60 * static_cast<int64_t>(kTicksPerSecond);
    *fileTime =
        FileTimeOf(static_cast<uint64_t>(static_cast<int64_t>(TicksOf(*localFileTime)) + bias));
    return TRUE;
}
