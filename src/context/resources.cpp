#include "context/resources.h"

#include <brotli/decode.h>

#include <algorithm>
#include <cstring>

namespace palvento::context {

EmbeddedResources::EmbeddedResources(const PackedTable& table) : table_(table) {
  scripts_.reserve(table.script_count);
  for (std::size_t i = 0; i < table.script_count; ++i) scripts_.emplace_back(table.scripts[i]);
}

const TableEntry* EmbeddedResources::find(std::string_view path) const {
  const TableEntry* end = table_.entries + table_.count;
  const TableEntry* it = std::lower_bound(table_.entries, end, path,
                                          [](const TableEntry& e, std::string_view p) { return std::string_view(e.path) < p; });
  return it != end && std::string_view(it->path) == path ? it : nullptr;
}

bool EmbeddedResources::contains(std::string_view path) const { return find(path) != nullptr; }

std::optional<fw::Asset> EmbeddedResources::get(std::string_view path) const {
  const TableEntry* e = find(path);
  if (!e || e->offset + e->stored > table_.blob_size) return std::nullopt;
  std::string out(e->size, '\0');
  std::size_t decoded = out.size();
  if (BrotliDecoderDecompress(e->stored, table_.blob + e->offset, &decoded,
                              reinterpret_cast<uint8_t*>(out.data())) != BROTLI_DECODER_RESULT_SUCCESS ||
      decoded != e->size)
    return std::nullopt;
  return fw::Asset{e->path, e->content_type, std::move(out)};
}

std::vector<std::string> EmbeddedResources::page_hashes(std::string_view path) const {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < table_.page_count; ++i)
    if (path == table_.pages[i].path) out.emplace_back(table_.pages[i].hash);
  return out;
}

}  // namespace palvento::context
