/*
 * Checks from the leading tag, and for collections the offset table, that a face index exists
 * before the bytes go to the atlas. The font's own tables are not examined.
 */
#include <cstdint>
#include <cstring>

#include "gui/host/font_files.h"

namespace {

uint32_t bigEndian32(const unsigned char* at) {
    // Widened before shifting, as a byte promoted to int could overflow at 24 bits.
    return (uint32_t{at[0]} << 24) | (uint32_t{at[1]} << 16) | (uint32_t{at[2]} << 8) | uint32_t{at[3]};
}

bool isSingleFont(const unsigned char* tag) {
    static const unsigned char kTrueType[4] = {0, 1, 0, 0};
    return std::memcmp(tag, kTrueType, 4) == 0 || std::memcmp(tag, "true", 4) == 0 ||
           std::memcmp(tag, "OTTO", 4) == 0 || std::memcmp(tag, "typ1", 4) == 0;
}

}  // namespace

bool holdsFontFace(const char* data, size_t size, int index) {
    // Twelve bytes cover a collection's tag, version and face count, read below.
    if (data == nullptr || size < 12 || index < 0) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    if (isSingleFont(bytes)) return index == 0;
    if (std::memcmp(bytes, "ttcf", 4) != 0) return false;
    // A collection: its version, then the count of faces and an offset for each.
    const uint32_t version = bigEndian32(bytes + 4);
    if (version != 0x00010000 && version != 0x00020000) return false;
    const uint32_t faces = bigEndian32(bytes + 8);
    // The offset entry must lie inside the data: index 1 needs 12 + 4 * 2 = 20 bytes.
    if (static_cast<uint32_t>(index) >= faces || 12 + 4 * (static_cast<size_t>(index) + 1) > size) return false;
    const uint32_t offset = bigEndian32(bytes + 12 + 4 * static_cast<size_t>(index));
    return offset + 4 <= size && isSingleFont(bytes + offset);
}
