// Totals kept as records are written, so the summary pages read a few rows however many bills
// and payments a shop has. Every total is kept in the write's own transaction: a rolled-back
// write leaves the totals as they were.
//   bill_totals(shop, contact, day, overdue): issued bills by customer ('' for none), bill day and
//     the day they fall overdue (the due day, else the bill day): how many, their total, how many
//     still owe and what they owe (only balances above zero).
//   payment_totals(shop, day): payments not cancelled by their India day: how many, how much.
//   sales_totals(shop, day, product): issued bills' lines by bill day and item: quantity in
//     thousandths and the amount before tax. bill_sales holds each bill's part of them.
// The ledger keeps its own (ledger_totals, in ledger.cpp).
#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace dc {

class App;

// The tables and the triggers that keep the bill and payment totals from the list keys. Made
// before the list keys are filled, so a fill keeps them too.
void createTotals(App& app);
// A data file written before the sales were kept gets them once.
void fillSalesTotals(App& app);
// Replaces what a bill adds to the sales with what it adds now (nothing unless issued).
void keepBillSales(App& app, const std::string& shop, const nlohmann::json& bill);
void dropBillSales(App& app, const std::string& shop, const std::string& billId);

}  // namespace dc
