// The messaging family's own helpers, open to the reminder routes and the tests.
#pragma once
#include <string>

#include "server.h"

namespace dc {

// A phone in WhatsApp form: ten digits (or a 0 and ten) get "91" in front, 11 to 15 digits stand as
// they are; anything else is "" so an address never points at a wrong chat.
std::string whatsAppDigits(const std::string& phone);
// "https://wa.me/<digits>?text=<the text, percent-encoded>".
std::string whatsAppAddress(const std::string& phone, const std::string& text);

// The remind-all overview of the asking shop (family_reminders.cpp).
json remindAllOverview(Ctx& c);

// What every answer that would have sent something says: the stand-in sends nothing.
inline constexpr const char* NOTHING_SENT_NOTE =
    "The stand-in cloud sends no messages: nothing left this computer.";

}  // namespace dc
