/*
 * Checks the text of a date-time from left to right and answers only whether it is valid; no time
 * value is computed. A cursor over the text consumes one field or mark at a time, and the check
 * stops at the first one that does not fit. Each successful way out also requires that nothing
 * follows the zone.
 */
#include "platform/shell/updater/rfc3339.hpp"

namespace pb::shell::updater {
namespace {

// Holds a view, so the text must outlive the cursor. A read that fails leaves the position where
// it was.
class Cursor {
public:
    explicit Cursor(std::string_view s) : m_s(s) {}

    // Reads exactly `n` digits; -1 when they are not there.
    int digits(std::size_t n) {
        if (m_pos + n > m_s.size()) return -1;
        int value = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const char c = m_s[m_pos + i];
            if (c < '0' || c > '9') return -1;
            value = value * 10 + (c - '0');
        }
        m_pos += n;
        return value;
    }
    bool accept(char c) {
        if (m_pos < m_s.size() && m_s[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    bool accept_any(std::string_view set) {
        if (m_pos < m_s.size() && set.find(m_s[m_pos]) != std::string_view::npos) {
            ++m_pos;
            return true;
        }
        return false;
    }
    bool next_is_digit() const { return m_pos < m_s.size() && m_s[m_pos] >= '0' && m_s[m_pos] <= '9'; }
    bool at_end() const { return m_pos == m_s.size(); }

private:
    std::string_view m_s;
    std::size_t m_pos = 0;
};

// The month indexes the table, so it must already be 1 to 12. By the century rule 2000 has a 29
// February and 1900 does not.
int days_in_month(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2) {
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return leap ? 29 : 28;
    }
    return kDays[month - 1];
}

}  // namespace

bool is_rfc3339_date_time(std::string_view text) {
    Cursor c(text);
    const int year = c.digits(4);
    if (year < 0 || !c.accept('-')) return false;
    const int month = c.digits(2);
    // A failed read gives -1, which the lower bound rejects together with month 0.
    if (month < 1 || month > 12 || !c.accept('-')) return false;
    const int day = c.digits(2);
    if (day < 1 || day > days_in_month(year, month)) return false;
    if (!c.accept_any("Tt ")) return false;

    const int hour = c.digits(2);
    if (hour < 0 || hour > 23 || !c.accept(':')) return false;
    const int minute = c.digits(2);
    if (minute < 0 || minute > 59 || !c.accept(':')) return false;
    const int second = c.digits(2);
    if (second < 0 || second > 60) return false;
    if (c.accept('.')) {
        // A point needs at least one digit after it. The digits are then skipped one at a time, so
        // a fraction of any length cannot overflow.
        if (!c.next_is_digit()) return false;
        while (c.next_is_digit()) c.digits(1);
    }

    if (c.accept_any("Zz")) return c.at_end();
    if (!c.accept_any("+-")) return false;
    const int off_hour = c.digits(2);
    if (off_hour < 0 || off_hour > 23 || !c.accept(':')) return false;
    const int off_minute = c.digits(2);
    if (off_minute < 0 || off_minute > 59) return false;
    return c.at_end();
}

}  // namespace pb::shell::updater
