// Rentals: the hire shop's bookings, goods out and back, deposits, advances and the one bill.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace dc {

class App;
void registerRentals(App& app);

namespace rentals {

// Seconds since 1970 of an ISO-8601 moment with its offset ("Z" or "+05:30"); none when unreadable.
std::optional<int64_t> momentSeconds(const std::string& text);

// Rent periods from going out to coming back: FLAT is 1; HOUR counts hours begun; DAY counts whole
// days and one more for a remainder longer than the grace hours. Always 1 to 9999.
int64_t rentPeriods(const std::string& basis, int64_t fromSec, int64_t toSec, int64_t graceHours);

// A quantity text of at most 5 whole digits and 3 decimals, in thousandths; none when not one.
std::optional<int64_t> thousandthsOf(const std::string& text);
std::string thousandthsText(int64_t thousandths);

}  // namespace rentals
}  // namespace dc
