// The garage family's own day and km arithmetic, open to its tests.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace dc {

// Km a day assumed for a vehicle whose readings show no pace of its own yet.
inline constexpr int64_t GARAGE_KM_A_DAY = 30;

struct GarageDue {
  std::string dueOn;               // the service day, estimated when the km decides
  bool byKm = false;               // the km reading decides (its estimated day comes first)
  bool overdue = false;
  std::optional<int64_t> kmLeft;   // km left to the due reading
};

// When a vehicle is due: by the day a bill set, or by the day its km pace reaches the km a bill
// set, whichever comes first; overdue once that day has passed or the km is already reached.
// `nextDay` "" when no day was set; `kmADay` at least 1.
GarageDue garageDueOf(const std::string& nextDay, std::optional<int64_t> nextKm, std::optional<int64_t> lastKm,
                      const std::string& lastKmDay, int64_t kmADay, const std::string& today);

// The km a day two readings show (the first and the last, days apart and rising), else the assumed pace.
int64_t garageKmADay(int64_t firstKm, const std::string& firstDay, int64_t lastKm, const std::string& lastDay);

}  // namespace dc
