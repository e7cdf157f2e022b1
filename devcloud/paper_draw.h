// Printed documents drawn for real: a paper's texts laid out on A4 or A5 sheets (more pages when
// the lines run over) or on a counter roll, then drawn as a PDF or as PNG pictures with cairo and
// pango, which shape Hindi and Gujarati as well as English.
#pragma once
#include <string>
#include <vector>

#include "paper.h"

namespace dc::paper {

struct Picture {
  std::string png;
  int width = 0, height = 0;
};

// Formats: "A4", "A5", "THERMAL_80", "THERMAL_58". Each paper (one a copy) starts on a page of its own.
std::string pdfOf(const std::vector<Paper>& papers, const std::string& format);
// One picture a page, widthPx wide (100 to 4000; 0 = 300 dots an inch on sheets, the printer's dots on rolls).
std::vector<Picture> picturesOf(const std::vector<Paper>& papers, const std::string& format, int widthPx);
// The pixel width picturesOf draws at when given 0.
int defaultWidthPx(const std::string& format);

}  // namespace dc::paper
