#pragma once
// The embedded resource table as the shell carries it: compressed streams in the executable,
// decompressed on request. Lookup by exact path over a table sorted at build time.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "framework/context.h"

namespace palvento::context {

struct TableEntry {
  const char* path;
  std::uint64_t offset, stored, size;
  const char* content_type;
};

struct PageHash {
  const char* path;
  const char* hash;
};

struct PackedTable {
  const TableEntry* entries;  // sorted by path (byte order)
  std::size_t count;
  const unsigned char* blob;
  std::size_t blob_size;
  const char* const* scripts;
  std::size_t script_count;
  const PageHash* pages;
  std::size_t page_count;
};

class EmbeddedResources final : public fw::ResourceProvider {
 public:
  explicit EmbeddedResources(const PackedTable& table);
  std::optional<fw::Asset> get(std::string_view path) const override;
  bool contains(std::string_view path) const override;
  const std::vector<std::string>& script_hashes() const override { return scripts_; }
  std::vector<std::string> page_hashes(std::string_view path) const override;
  std::size_t size() const { return table_.count; }

 private:
  const TableEntry* find(std::string_view path) const;
  PackedTable table_;
  std::vector<std::string> scripts_;
};

// The table packed from the interface's built folder when this executable was built.
const PackedTable& compiled_table();
std::shared_ptr<const fw::ResourceProvider> embedded_resources();

}  // namespace palvento::context
