// Messaging: the shop's own wording, the remind-all overview with WhatsApp addresses and a fresh
// one per party, the outbox of what would have gone, and the skip of one bill's message. Nothing is
// ever sent, and the answers say so.
#include "family_messaging.h"
#include "server_testkit.h"

using namespace dc;
using namespace dc_test;

namespace {

// Each helper goes through the HTTP routes, so a case starts from data the cloud itself accepted.
// A wording is found by kind and channel together, since neither alone picks out a single entry.
struct MessagingCloud : Devcloud {
  // A customer with a phone and one issued bill past its due day.
  static std::string owingParty(const std::string& name, const std::string& phone, int64_t paise) {
    std::string cid = ok("POST", "/contacts", {{"displayName", name}, {"type", "CUSTOMER"}, {"phone", phone}, {"stateCode", "24"}})["id"];
    // One unit at a zero tax rate keeps the bill's total equal to paise, so 30000 here can be
    // expected as ₹300.00 in the reminder text.
    auto body = draft(cid, {{{"productId", "pr_tea"}, {"quantity", "1"}, {"unitPricePaise", paise}, {"gstRateBps", 0}}});
    body["invoiceDate"] = "2026-10-01";
    // The bill is overdue only while the cloud's today falls after this day; a change to the test
    // clock has to keep that order.
    body["dueDate"] = "2026-10-15";
    std::string id = ok("POST", "/invoices", body)["id"];
    ok("POST", "/invoices/" + id + "/issue");
    return cid;
  }
  // With no match this gives a null json, whose "isDefault" is null as well, so a missing wording
  // fails the comparison with true instead of throwing.
  static json templateOf(const std::string& kind, const std::string& channel) {
    json items = ok("GET", "/messaging/templates")["items"];
    for (auto& t : items)
      if (t["kind"] == kind && t["channel"] == channel) return t;
    return json();
  }
};

}  // namespace

TEST(WhatsAppAddress, APhoneBecomesItsWhatsAppFormOrNothing) {
  struct Case { const char* phone; const char* digits; };
  // Spaces, dashes and a plus are dropped before the digits are counted: "+91 98123-45670" leaves
  // twelve, which stand. Nine digits, none and sixteen fall outside the accepted lengths and give
  // "".
  for (auto [phone, digits] : {Case{"9812345670", "919812345670"}, Case{"09812345670", "919812345670"},
                               Case{"98123 45670", "919812345670"}, Case{"+91 98123-45670", "919812345670"},
                               Case{"447700900123", "447700900123"}, Case{"981234567", ""}, Case{"", ""},
                               Case{"1234567890123456", ""}})
    EXPECT_EQ(whatsAppDigits(phone), digits) << phone;
  // The text is encoded byte by byte: a space is %20 and not a plus, and ₹ becomes its three UTF-8
  // bytes. Nine digits are no usable phone, so the address keeps its text but names no chat.
  EXPECT_EQ(whatsAppAddress("981234567", "Hi Ravi, ₹5 & more?"), "https://wa.me/?text=Hi%20Ravi%2C%20%E2%82%B95%20%26%20more%3F");
}

TEST_F(MessagingCloud, TheShopsOwnWordingReplacesTheBuiltInOneOfItsKindAndChannelOnly) {
  auto items = ok("GET", "/messaging/templates")["items"];
  ASSERT_EQ(items.size(), 12u) << items.dump();
  for (auto& t : items) EXPECT_EQ(t["isDefault"], true) << t.dump();

  std::string own = "Namaste {party}, bill {invoice_no} of ₹{amount} is ready: {link} — {shop}";
  ok("PUT", "/messaging/templates/invoice/whatsapp", {{"body", own}});
  // Comparing the whole object also pins that the placeholders come back unfilled and that the
  // entry has no further fields. The next two checks take neighbours that share only the kind or
  // only the channel.
  EXPECT_EQ(templateOf("invoice", "whatsapp"), (json{{"kind", "invoice"}, {"channel", "whatsapp"}, {"isDefault", false}, {"body", own}}));
  EXPECT_EQ(templateOf("invoice", "sms")["isDefault"], true);
  EXPECT_EQ(templateOf("receipt", "whatsapp")["isDefault"], true);

  // A blank body goes back to the built-in wording.
  ok("PUT", "/messaging/templates/invoice/whatsapp", {{"body", "  \n"}});
  EXPECT_EQ(templateOf("invoice", "whatsapp")["isDefault"], true);

  // Each row breaks one rule: an unknown kind, an unknown channel, a body that is not text, and
  // one of 1001 characters.
  struct Bad { const char* path; json body; int status; };
  for (auto& [path, body, status] : {Bad{"/messaging/templates/bill/whatsapp", {{"body", "x"}}, 400},
                                     Bad{"/messaging/templates/invoice/telegram", {{"body", "x"}}, 400},
                                     Bad{"/messaging/templates/invoice/sms", {{"body", 5}}, 400},
                                     Bad{"/messaging/templates/invoice/sms", {{"body", std::string(1001, 'a')}}, 400}})
    EXPECT_EQ(send("PUT", path, body).status, status) << path << " " << body.dump();
  // Staff read the wording but do not change it.
  EXPECT_EQ(send("GET", "/messaging/templates", {}, staff).status, 200);
  // The status alone would not show that nothing was saved, so the wording is read again after the
  // refusal.
  EXPECT_EQ(send("PUT", "/messaging/templates/invoice/whatsapp", {{"body", "Hello {party}"}}, staff).status, 403);
  EXPECT_EQ(templateOf("invoice", "whatsapp")["isDefault"], true);
}

TEST_F(MessagingCloud, WithNoChannelEachPartyHasAWhatsAppAddressAndAFreshOneOnAsking) {
  // The leading 0 and the space are there on purpose: 098250 11223 has to come out as 919825011223
  // in the link.
  std::string cid = owingParty("Meena Shah", "098250 11223", 30000);
  std::string noPhone = owingParty("Walk Far", "", 1000);
  auto all = ok("GET", "/messaging/remind-all");
  EXPECT_EQ(all["channels"], (json{{"whatsapp", false}, {"sms", false}, {"email", false}}));
  // Both start as null, so a party absent from the overview is caught by the is_object check
  // before its fields are compared.
  json mine, bare;
  for (auto& p : all["parties"]) {
    if (p["contactId"] == cid) mine = p;
    if (p["contactId"] == noPhone) bare = p;
  }
  ASSERT_TRUE(mine.is_object()) << all.dump();
  EXPECT_EQ(mine["message"], "Hi Meena Shah, ₹300.00 is past its due date.");
  std::string wa = "https://wa.me/919825011223?text=Hi%20Meena%20Shah%2C%20%E2%82%B9300.00%20is%20past%20its%20due%20date.";
  EXPECT_EQ(mine["waLink"], wa);
  EXPECT_FALSE(mine.contains("phone")) << "the overview carries the address, not the number";
  // Finding the text at position 0 means the link starts with it: no digits stand between the
  // slash and the question mark.
  EXPECT_EQ(bare["waLink"].get<std::string>().rfind("https://wa.me/?text=", 0), 0u) << bare.dump();

  // The fresh link must equal the overview's to the letter, and staff may ask for it. The refusals
  // after it differ by cause: an unknown contact is 404, a known one with nothing due is 409, and
  // a missing id is 400.
  EXPECT_EQ(ok("POST", "/messaging/remind-all/link", {{"contactId", cid}}, staff)["waLink"], wa);
  EXPECT_EQ(send("POST", "/messaging/remind-all/link", {{"contactId", "c_nobody"}}).status, 404);
  std::string paidUp = newContact("Paid Up")["id"];
  EXPECT_EQ(send("POST", "/messaging/remind-all/link", {{"contactId", paidUp}}).status, 409);
  EXPECT_EQ(send("POST", "/messaging/remind-all/link", json::object()).status, 400);
}

TEST_F(MessagingCloud, SendingRecordsEachReminderOnceAsNotSentAndSaysNothingLeft) {
  std::string cid = owingParty("Hari Om Traders", "9898012345", 45000);
  // No channels, an empty list and an unknown channel are each refused. These calls come before
  // the real one, so the outbox count further down also shows that they left nothing behind.
  for (auto& body : {json{{"contactIds", {cid}}}, json{{"contactIds", {cid}}, {"channels", json::array()}},
                     json{{"contactIds", {cid}}, {"channels", {"fax"}}}})
    EXPECT_EQ(send("POST", "/messaging/remind-all", body).status, 400) << body.dump();
  EXPECT_EQ(send("POST", "/messaging/remind-all", {{"contactIds", {cid}}, {"channels", {"sms"}}}, staff).status, 403);

  auto first = ok("POST", "/messaging/remind-all", {{"contactIds", {cid}}, {"estimateIds", {"est_1"}}, {"channels", {"sms", "email"}}});
  // This is not a count of messages: the same call puts four entries in the outbox.
  EXPECT_EQ(first["queued"], 2);
  EXPECT_EQ(first["sent"], 0);
  EXPECT_EQ(first["status"], "NOT_SENT");
  EXPECT_EQ(first["note"], NOTHING_SENT_NOTE);
  // The same party again today is not counted again.
  EXPECT_EQ(ok("POST", "/messaging/remind-all", {{"contactIds", {cid}}, {"channels", {"sms"}}})["queued"], 0);
  // Starting from false makes a party missing from the overview fail the check too.
  bool reminded = false;
  json after = ok("GET", "/messaging/remind-all");
  for (auto& p : after["parties"]) if (p["contactId"] == cid) reminded = p["remindedToday"];
  EXPECT_TRUE(reminded);

  auto outbox = ok("GET", "/messaging/outbox");
  ASSERT_EQ(outbox["items"].size(), 4u) << outbox.dump();  // the party and the quotation, on two channels each
  for (auto& m : outbox["items"]) {
    EXPECT_EQ(m["status"], "NOT_SENT") << m.dump();
    EXPECT_EQ(m["reason"], "stand_in_sends_nothing");
  }
  EXPECT_EQ(outbox["note"], NOTHING_SENT_NOTE);
}

TEST_F(MessagingCloud, SkippingABillsMessageIsCheckedAndAnswersThatNothingWasSent) {
  auto r = ok("POST", "/messaging/skip", {{"what", "invoice"}, {"documentId", "inv_123"}}, staff);
  EXPECT_EQ(r, (json{{"skipped", true}, {"sent", false}, {"note", NOTHING_SENT_NOTE}}));
  // In turn: a kind of document that cannot be skipped, a missing documentId, and a missing what.
  for (auto& body : {json{{"what", "estimate"}, {"documentId", "e1"}}, json{{"what", "invoice"}}, json{{"documentId", "inv_1"}}})
    EXPECT_EQ(send("POST", "/messaging/skip", body).status, 400) << body.dump();
  // The body is a good one, so the 401 can come only from the sign-in.
  EXPECT_EQ(send("POST", "/messaging/skip", {{"what", "invoice"}, {"documentId", "inv_1"}}, "").status, 401);
}
