// The stand-in's reading of scanned bills, apart from its routes so the tests can drive it.
#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace dc {

struct ScanWord { std::string text; int x, y, w, h; double confidence; };

// Runs a command (no shell) and returns its standard output; null on failure or after timeoutMs.
std::optional<std::string> runBounded(const std::vector<std::string>& argv, int timeoutMs);
bool commandFound(const std::string& name);
// tesseract's TSV output: its words with boxes and confidences, one list per text line, top to bottom.
std::vector<std::vector<ScanWord>> linesOfTsv(const std::string& tsv);
// Rows of text (one bill row each) to the line-by-line draft; the shop's own GSTIN is not the supplier's.
nlohmann::json draftFromRows(const std::vector<std::string>& rows, const std::string& ownGstin, int pages);

}  // namespace dc
