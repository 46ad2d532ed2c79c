// The host's date services. The host's date string is DDMMYYYY, eight digits; any
// other text (empty, shorter, longer, non-digits, no such day) has day number 0 and
// splits into 0, 0, 0.
#include <cstring>
#include <string>

#include "hostsim/services/tarnok_services.h"
#include "hostsim/tables/host_tables.h"

namespace tarnok {
namespace {

// The host's own today when nobody has set it.
constexpr char kHostOwnToday[] = "18122026";
// A host date's characters; the host reads one more to find its end.
constexpr int kDateLength = 8;
// The date services' state, back to these defaults at every reset of the tables.
struct DateState {
    std::string today = kHostOwnToday;
};
DateState g_state;

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }
int DaysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

}  // namespace

bool SplitHostDate(const char* date, int* year, int* month, int* day) {
    *year = *month = *day = 0;
    if (date == nullptr) return false;
    int length = 0;
    while (length <= kDateLength && date[length] != '\0') ++length;
    if (length != kDateLength) return false;
    for (int i = 0; i < kDateLength; ++i) {
        if (date[i] < '0' || date[i] > '9') return false;
    }
    const auto number = [&](int from, int count) {
        int value = 0;
        for (int i = from; i < from + count; ++i) value = value * 10 + (date[i] - '0');
        return value;
    };
    const int d = number(0, 2);
    const int m = number(2, 2);
    const int y = number(4, 4);
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return false;
    *year = y;
    *month = m;
    *day = d;
    return true;
}

int32_t HostDayNumber(const char* date) {
    int y = 0, m = 0, d = 0;
    if (!SplitHostDate(date, &y, &m, &d)) return 0;
    const int before = y - 1;
    int32_t days = before * 365 + before / 4 - before / 100 + before / 400;
    for (int month = 1; month < m; ++month) days += DaysInMonth(y, month);
    return days + d;
}

bool SetHostToday(const char* date) {
    if (HostDayNumber(date) == 0) return false;
    g_state.today = date;
    return true;
}

void ResetDates() { g_state = {}; }

}  // namespace tarnok

extern "C" {

char* __attribute__((stdcall)) SimHostToday(char* buffer) {
    const tarnok::ServedCall served = tarnok::RecordCall(tarnok::kHostToday, 0, buffer);
    if (!tarnok::RecordOnly() && buffer != nullptr) strcpy(buffer, tarnok::g_state.today.c_str());
    return buffer;
}

int __attribute__((stdcall))
SimHostSplitDate(const char* date, int16_t* year, int16_t* month, int16_t* day, void* reserved) {
    const tarnok::ServedCall served =
        tarnok::RecordCall(tarnok::kHostSplitDate, 0, date, year, month, day, reserved);
    if (tarnok::RecordOnly()) return 0;
    int y = 0, m = 0, d = 0;
    const bool ok = tarnok::SplitHostDate(date, &y, &m, &d);
    if (year != nullptr) *year = static_cast<int16_t>(y);
    if (month != nullptr) *month = static_cast<int16_t>(m);
    if (day != nullptr) *day = static_cast<int16_t>(d);
    return ok ? 1 : 0;
}

int __attribute__((stdcall)) SimHostDateDiff(const char* a, const char* b) {
    const tarnok::ServedCall served = tarnok::RecordCall(tarnok::kHostDateDiff, 0, a, b);
    if (tarnok::RecordOnly()) return 0;
    return tarnok::HostDayNumber(a) - tarnok::HostDayNumber(b);
}

}  // extern "C"
