// The contract projects' own arithmetic, open to the tests: quantities in thousandths, money in paise.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dc {

// An optional "-" (when allowed), 1 to 8 digits and up to 3 decimals, in thousandths.
std::optional<int64_t> projectSignedMillis(const std::string& text, bool allowSign);
std::string projectQtyText(int64_t millis);
// A measurement row's quantity from nos, length, breadth and height (blank ones left out); none
// when a factor does not read, none is filled, or it passes 99,999,999.999 either way.
std::optional<int64_t> projectRowMillis(const std::vector<std::string>& factors);
int64_t projectLineAmount(int64_t millis, int64_t ratePaise);
int64_t projectShare(int64_t paise, int64_t bps);

struct ProjectRaLine {
  int64_t thisMillis = 0, ratePaise = 0;
  int gstRateBps = 0;
};
struct ProjectRaFigures {
  int64_t workDonePaise = 0, escalationPaise = 0, taxPaise = 0, grossPaise = 0, retentionPaise = 0, advanceRecoveredPaise = 0, liquidatedDamagesPaise = 0,
          labourCessPaise = 0, gstTdsPaise = 0, netPayablePaise = 0;
};
ProjectRaFigures projectRaFigures(const std::vector<ProjectRaLine>& lines, int64_t retentionBps, bool retentionOnTaxable, int64_t advancePaise,
                                  int64_t damagesPaise, int64_t labourCessBps, int64_t gstTdsBps, int64_t escalationPaise = 0,
                                  int escalationGstBps = 0);

// Price escalation of one part of the formula, to the nearest paisa (half away from zero), signed:
// weighted indices move the part's share of the work by the index's rise over its base; a material
// moves by the quantity used times the rise of its rate.
int64_t projectIndexEscalation(int64_t workPaise, int64_t shareBps, int64_t baseMillis, int64_t nowMillis);
int64_t projectMaterialEscalation(int64_t qtyMillis, int64_t baseRatePaise, int64_t nowRatePaise);

// The GST inside an amount received with the tax in it, at a rate in basis points, to the nearest
// paisa (half up); split into CGST and SGST (the odd paisa to CGST) or IGST across states.
struct ProjectTaxInside {
  int64_t taxPaise = 0, cgstPaise = 0, sgstPaise = 0, igstPaise = 0;
};
ProjectTaxInside projectTaxInside(int64_t grossPaise, int64_t rateBps, bool interState);

}  // namespace dc
