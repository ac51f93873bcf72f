/*
 * Works out which framebuffer rows differ between two frames by hashing their triangles into bands
 * of rows, without looking at pixels. The scissor box with the most indices is treated as
 * scrolling text: its triangles are also hashed by their place in the content, so text that only
 * moved keeps its hashes and its old pixels can be shifted. BandHasher builds these hashes for one
 * frame, using the previous frame's bands to follow the scrolling, and frameDamage compares two
 * results into a shift and a list of rows.
 */
#include "gui/drawing/frame_damage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "gui/drawing/damage_clip.h"

namespace {

constexpr uint64_t kSeed = 0x9e3779b97f4a7c15ull;
// Indices a scissor box must draw to be taken for the scrolling region: a few lines of text.
constexpr unsigned kRegionLeastIndices = 600;

// The exact bit pattern, so the smallest change of a coordinate changes the hash.
uint64_t bitsOf(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A vertex with its y counted from `top`, which keeps the hash the same when a row of
// triangles moves by whole rows.
uint64_t vertexHash(const ImDrawVert& vertex, float top) {
    uint64_t hash = mixHash(bitsOf(vertex.pos.x), bitsOf(vertex.pos.y - top));
    hash = mixHash(hash, bitsOf(vertex.uv.x) << 32 | bitsOf(vertex.uv.y));
    return mixHash(hash, vertex.col);
}

// Rounds down below zero too, where plain division rounds towards zero: with 16 rows, -1 gives -1
// and not 0. The anchor goes negative when text moves down past its starting point, and bands must
// stay equally tall there.
int64_t floorDiv(int64_t value, int64_t by) { return value >= 0 ? value / by : -((-value + by - 1) / by); }

struct Geometry {
    int height;
    ImVec2 offset;
    ImVec2 scale;
    int bands;
};

// The clamp takes in the spare row that callers add on either side, such as row -1, which lands in
// band 0.
int bandOfRow(int row, const Geometry& frame) { return std::clamp(row / kDamageBandRows, 0, frame.bands - 1); }

uint64_t boxHash(const PixelBox& box) {
    return mixHash(static_cast<uint64_t>(box.x) << 32 | static_cast<uint32_t>(box.width),
                   static_cast<uint64_t>(box.y) << 32 | static_cast<uint32_t>(box.height));
}

// One triangle of a command: its corners and the framebuffer rows (from the top) that its
// bounds reach within the command's scissor box.
struct Triangle {
    const ImDrawVert* corner[3];
    float first;
    float last;
    float top;  // its highest vertex, in display units
    // Compares display units with pixels directly, which relies on a region being chosen only at a
    // scale of one. A triangle that merely touches the side counts as beside.
    bool beside(const PixelBox& box) const {  // wholly left or right of box
        const float lo = std::min({corner[0]->pos.x, corner[1]->pos.x, corner[2]->pos.x});
        const float hi = std::max({corner[0]->pos.x, corner[1]->pos.x, corner[2]->pos.x});
        return hi <= static_cast<float>(box.x) || lo >= static_cast<float>(box.x + box.width);
    }
};

template <typename Each>
void eachTriangle(const ImDrawList& list, const ImDrawCmd& command, const PixelBox& box, const Geometry& frame,
                  Each each) {
    // The box counts from the bottom and the rows from the top: in a frame 600 high, a box at y
    // 100 and 200 high covers rows 300 to 500.
    const float boxTop = static_cast<float>(frame.height - box.y - box.height);
    const float boxBottom = static_cast<float>(frame.height - box.y);
    const ImDrawIdx* indices = list.IdxBuffer.Data + command.IdxOffset;
    const ImDrawVert* vertices = list.VtxBuffer.Data + command.VtxOffset;
    for (unsigned at = 0; at + 3 <= command.ElemCount; at += 3) {
        Triangle triangle{{&vertices[indices[at]], &vertices[indices[at + 1]], &vertices[indices[at + 2]]}, 0, 0, 0};
        triangle.top = std::min({triangle.corner[0]->pos.y, triangle.corner[1]->pos.y, triangle.corner[2]->pos.y});
        const float bottom = std::max({triangle.corner[0]->pos.y, triangle.corner[1]->pos.y, triangle.corner[2]->pos.y});
        triangle.first = std::max((triangle.top - frame.offset.y) * frame.scale.y, boxTop);
        triangle.last = std::min((bottom - frame.offset.y) * frame.scale.y, boxBottom);
        // After the cut to the box, a triangle outside it has its ends crossed: rows 250 to 280
        // against a box starting at 300 give first 300 and last 280.
        if (triangle.last < triangle.first || triangle.last < 0 || triangle.first >= static_cast<float>(frame.height)) {
            continue;
        }
        each(triangle);
    }
}

// With top 0 the hash is tied to the screen position; with the triangle's own base row it survives
// a move by whole rows.
uint64_t triangleHash(uint64_t header, const Triangle& triangle, float top) {
    uint64_t hash = header;
    for (const ImDrawVert* vertex : triangle.corner) hash = mixHash(hash, vertexHash(*vertex, top));
    return hash;
}

// The scissor box that draws the most: the history's text, when it holds a few lines. Only
// at a framebuffer scale of one, where display units are rows.
PixelBox busiestBox(const ImDrawData& frame, const Geometry& geometry) {
    if (frame.FramebufferScale.x != 1.0f || frame.FramebufferScale.y != 1.0f) return PixelBox();
    std::map<std::pair<uint64_t, uint64_t>, std::pair<unsigned, PixelBox>> counts;
    for (const ImDrawList* list : frame.CmdLists) {
        for (const ImDrawCmd& command : list->CmdBuffer) {
            if (command.UserCallback != nullptr) continue;
            const PixelBox box = scissorOf(command.ClipRect, geometry.offset, geometry.scale, geometry.height);
            // Commands with the same box are added up, since one text area can be split over
            // several. The 32-bit casts keep a negative low half from overwriting the high one.
            auto& entry = counts[{static_cast<uint64_t>(box.x) << 32 | static_cast<uint32_t>(box.y),
                                  static_cast<uint64_t>(box.width) << 32 | static_cast<uint32_t>(box.height)}];
            entry.first += command.ElemCount;
            entry.second = box;
        }
    }
    PixelBox busiest;
    // One less than the limit, as the test below is strict: exactly 600 indices, or 200 triangles,
    // still qualify. Among equal counts the first box in key order stays, so the choice does not
    // depend on the order of the commands.
    unsigned most = kRegionLeastIndices - 1;
    for (const auto& [key, entry] : counts) {
        if (entry.first > most && entry.second.height >= 2 * kDamageBandRows) {
            most = entry.first;
            busiest = entry.second;
        }
    }
    return intersection(busiest, PixelBox{0, 0, 1 << 20, geometry.height});
}

// Kept until all commands are hashed, because the content bands a triangle belongs to depend on
// the anchor, which is known only then.
struct RegionTriangle {
    int first;  // rows from the framebuffer's top
    int last;
    int base;  // the row its hash counts from
    uint64_t hash;
};

// Good for one frame and one call of take, which moves the result out. It refers to the frame's
// draw data without copying it.
class BandHasher {
public:
    BandHasher(const ImDrawData& frame, uint64_t stamp, KnownCallbacks known) : frame_(frame), known_(known) {
        const int height = static_cast<int>(frame.DisplaySize.y * frame.FramebufferScale.y);
        // Rounded up so that a partial band at the bottom counts; at least one, so that bandOfRow
        // has a valid range even for a frame without height.
        geometry_ = {height, frame.DisplayPos, frame.FramebufferScale,
                     std::max(1, (height + kDamageBandRows - 1) / kDamageBandRows)};
        bands_.stamp = stamp;
        bands_.height = height;
        bands_.screen.assign(geometry_.bands, mixHash(kSeed, stamp));
        bands_.outside = bands_.screen;
        bands_.region = busiestBox(frame, geometry_);
        bands_.regionTop = height - bands_.region.y - bands_.region.height;
        // Starts true with any region; the commands hashed later can only clear it.
        bands_.regionClean = !bands_.region.empty();
    }

    FrameBands take(const FrameBands* before) {
        for (const ImDrawList* list : frame_.CmdLists) {
            for (const ImDrawCmd& command : list->CmdBuffer) hashCommand(*list, command);
        }
        // The anchor needs the row hashes of all commands, and the content bands are numbered from
        // the anchor, so this order is fixed.
        bands_.anchor = anchorAfter(before);
        hashContent();
        return std::move(bands_);
    }

private:
    void hashCommand(const ImDrawList& list, const ImDrawCmd& command) {
        // Must come before the general case, which would mix the callback into every band.
        if (command.UserCallback != nullptr && known_.marked != nullptr && known_.marked(command.UserCallback)) {
            return markedCallback(command);
        }
        if (command.UserCallback != nullptr) return hashCallback(command);
        const PixelBox box = scissorOf(command.ClipRect, geometry_.offset, geometry_.scale, geometry_.height);
        if (box.empty()) return;
        // Part of each triangle's hash, so a changed clip box or texture shows up in the bands the
        // triangles reach even if no vertex changed.
        const uint64_t header = mixHash(boxHash(box), reinterpret_cast<uintptr_t>(command.TextureId));
        const bool inRegion = !bands_.region.empty() && box == bands_.region;
        const bool mayTouch = !bands_.region.empty() && !intersection(box, bands_.region).empty();
        eachTriangle(list, command, box, geometry_, [&](const Triangle& triangle) {
            if (inRegion) addRegionTriangle(header, triangle);
            // Something else drawn over or under the text would be carried along when the region's
            // pixels are shifted, so a single such triangle rules the shift out.
            if (mayTouch && !inRegion && bands_.regionClean && touchesRegion(triangle)) bands_.regionClean = false;
            const uint64_t hash = triangleHash(header, triangle, 0.0f);
            // One row more on each side, so that rounding at an edge cannot leave a touched row
            // unmarked: rows 15.2 to 30.8 mark 14 to 31.
            const int from = bandOfRow(static_cast<int>(std::floor(triangle.first)) - 1, geometry_);
            const int to = bandOfRow(static_cast<int>(std::floor(triangle.last)) + 1, geometry_);
            for (int band = from; band <= to; ++band) {
                bands_.screen[band] = mixHash(bands_.screen[band], hash);
                // The region's own triangles are left out here, otherwise every scroll step would
                // change these bands; they still go into screen, which is compared when the region
                // cannot be shifted.
                if (!inRegion) bands_.outside[band] = mixHash(bands_.outside[band], hash);
            }
        });
    }

    bool touchesRegion(const Triangle& triangle) const {
        const float top = static_cast<float>(bands_.regionTop);
        return triangle.last > top && triangle.first < top + bands_.region.height && !triangle.beside(bands_.region);
    }

    // A callback may draw anywhere.
    void hashCallback(const ImDrawCmd& command) {
        // Only the two addresses are hashed. If what the data points to changes, the caller's
        // stamp has to show it.
        const uint64_t callback = mixHash(reinterpret_cast<uintptr_t>(command.UserCallback),
                                          reinterpret_cast<uintptr_t>(command.UserCallbackData));
        for (uint64_t& band : bands_.screen) band = mixHash(band, callback);
        for (uint64_t& band : bands_.outside) band = mixHash(band, callback);
        // Resetting the render state paints nothing, and a fill of one colour over the whole
        // region looks the same after its pixels are shifted.
        const bool harmless = command.UserCallback == ImDrawCallback_ResetRenderState ||
                              (known_.uniform != nullptr && known_.uniform(command.UserCallback, bands_.region));
        if (!harmless) bands_.regionClean = false;
    }

    // Its pixels are hashed by their marks; only where it reaches the region do they stop
    // the region's pixels from moving.
    void markedCallback(const ImDrawCmd& command) {
        const PixelBox box = scissorOf(command.ClipRect, geometry_.offset, geometry_.scale, geometry_.height);
        if (!intersection(box, bands_.region).empty()) bands_.regionClean = false;
    }

    void addRegionTriangle(uint64_t header, const Triangle& triangle) {
        // The row is taken from the uncut top, so a line half hidden at the region's edge keeps
        // its hash. A top of 120.25 has base 120; scrolled up 16 rows it is 104.25 with base 104,
        // and the vertices hash alike.
        const float base = std::floor(triangle.top);
        const RegionTriangle kept{static_cast<int>(std::floor(triangle.first)) - 1,
                                  static_cast<int>(std::floor(triangle.last)) + 1, static_cast<int>(base),
                                  triangleHash(header, triangle, base)};
        regionTriangles_.push_back(kept);
        uint64_t& row = bands_.rows[kept.base];
        row = mixHash(row, kept.hash);
    }

    // The content row at the region's top: the last frame's moved by the shift its rows of
    // triangles show, the one most of them agree on.
    int64_t anchorAfter(const FrameBands* before) {
        for (const auto& [row, hash] : bands_.rows) bands_.rowOfHash.emplace(hash, row);
        // Without a previous frame or with another region there is nothing to follow, so the
        // content is counted from 0 again.
        if (before == nullptr || !(before->region == bands_.region) || bands_.region.empty()) return 0;
        std::map<int, int> votes;
        for (const auto& [row, hash] : bands_.rows) {
            const auto found = before->rowOfHash.find(hash);
            // Each row found in both frames votes for old row minus new row: a line that went from
            // 300 to 284 votes 16. Adding 16 to the anchor gives the line the same content row as
            // before. Repeated lines can cast stray votes, hence the count.
            if (found != before->rowOfHash.end()) ++votes[found->second - row];
        }
        int shift = 0;
        int most = 0;
        for (const auto& [candidate, count] : votes) {
            // Among equal counts the smaller move wins. Without any match the shift stays 0, and
            // the content hashes then show what changed.
            if (count > most || (count == most && std::abs(candidate) < std::abs(shift))) {
                shift = candidate;
                most = count;
            }
        }
        return before->anchor + shift;
    }

    void hashContent() {
        if (bands_.region.empty()) return;
        const int64_t anchor = bands_.anchor;
        const int64_t height = bands_.region.height;
        bands_.firstBand = floorDiv(anchor, kDamageBandRows);
        // The band of the last visible row, inclusive. If bands had 16 rows, an anchor of 20 and a
        // height of 100 would give bands 1 to 7.
        const int64_t lastBand = floorDiv(anchor + height - 1, kDamageBandRows);
        bands_.content.assign(static_cast<size_t>(lastBand - bands_.firstBand + 1), kSeed);
        const auto contentRow = [&](int row) { return static_cast<int64_t>(row) - bands_.regionTop + anchor; };
        for (const RegionTriangle& triangle : regionTriangles_) {
            // Triangles may reach past the region's edges; without the limits the index into
            // content would run out of range.
            const int64_t from = std::max(floorDiv(contentRow(triangle.first), kDamageBandRows), bands_.firstBand);
            const int64_t to = std::min(floorDiv(contentRow(triangle.last), kDamageBandRows), lastBand);
            // The content row puts back the vertical position that the movable hash leaves out, so
            // a line that moves against the rest of the text is still noticed.
            const uint64_t hash = mixHash(triangle.hash, static_cast<uint64_t>(contentRow(triangle.base)));
            for (int64_t band = from; band <= to; ++band) {
                uint64_t& slot = bands_.content[static_cast<size_t>(band - bands_.firstBand)];
                slot = mixHash(slot, hash);
            }
        }
        // The part of each band the region shows: the bands at its edges differ as it moves.
        for (int64_t band = bands_.firstBand; band <= lastBand; ++band) {
            // Counted from the band's own start: with 16 rows, an anchor of 20 shows band 1 from
            // its row 4 on. Scrolling back to 18 makes that 2, so the band differs and its newly
            // uncovered rows are drawn.
            const int64_t top = std::max(band * kDamageBandRows, anchor) - band * kDamageBandRows;
            const int64_t bottom = std::min((band + 1) * kDamageBandRows, anchor + height) - band * kDamageBandRows;
            uint64_t& slot = bands_.content[static_cast<size_t>(band - bands_.firstBand)];
            slot = mixHash(slot, static_cast<uint64_t>(top) << 32 | static_cast<uint64_t>(bottom));
        }
    }

    const ImDrawData& frame_;
    KnownCallbacks known_;
    Geometry geometry_{};
    FrameBands bands_;
    std::vector<RegionTriangle> regionTriangles_;
};

void addSpan(std::vector<RowSpan>& spans, int top, int bottom) {
    if (bottom > top) spans.push_back({top, bottom});
}

}  // namespace

// Joins spans that overlap or touch: 0 to 16 and 16 to 32 become 0 to 32. The result is sorted
// from the top and its spans are disjoint.
std::vector<RowSpan> mergedSpans(std::vector<RowSpan> spans) {
    std::sort(spans.begin(), spans.end(), [](const RowSpan& a, const RowSpan& b) { return a.top < b.top; });
    std::vector<RowSpan> out;
    for (const RowSpan& span : spans) {
        if (!out.empty() && span.top <= out.back().bottom) {
            // The maximum matters when a span lies within the one before: 10 to 20 after 0 to 40
            // must not shorten it.
            out.back().bottom = std::max(out.back().bottom, span.bottom);
        } else {
            out.push_back(span);
        }
    }
    return out;
}

namespace {

// The region's rows whose content bands differ, after its pixels moved by the shift.
void changedContent(const FrameBands& before, const FrameBands& now, std::vector<RowSpan>& spans) {
    const int regionBottom = now.regionTop + now.region.height;
    for (size_t at = 0; at < now.content.size(); ++at) {
        const int64_t band = now.firstBand + static_cast<int64_t>(at);
        // The same content band's place in the last frame's list. A band that was not in view then
        // falls outside the list and counts as changed.
        const int64_t old = band - before.firstBand;
        const bool same = old >= 0 && old < static_cast<int64_t>(before.content.size()) &&
                          before.content[static_cast<size_t>(old)] == now.content[at];
        if (same) continue;
        // Back from content to screen rows: with 16 rows, a region at 100 and an anchor of 20,
        // band 1 starts at 96 and is cut to rows 100 to 112.
        const int64_t top = now.regionTop + band * kDamageBandRows - now.anchor;
        addSpan(spans, static_cast<int>(std::max<int64_t>(top, now.regionTop)),
                static_cast<int>(std::min<int64_t>(top + kDamageBandRows, regionBottom)));
    }
}

}  // namespace

// The result depends on the order of the values, so the same triangles painted in another order
// hash differently.
uint64_t mixHash(uint64_t hash, uint64_t value) {
    hash ^= value + kSeed + (hash << 6) + (hash >> 2);
    hash *= 0xff51afd7ed558ccdull;
    return hash ^ (hash >> 33);
}

// The previous bands serve only to follow the scrolling; null starts the anchor at 0.
FrameBands frameBands(const ImDrawData& frame, uint64_t stamp, const FrameBands* before, KnownCallbacks known) {
    return BandHasher(frame, stamp, known).take(before);
}

FrameDamageResult frameDamage(const FrameBands& before, const FrameBands& now) {
    // A different stamp may affect any pixel, and bands of another height do not line up, so all
    // rows are due and nothing is shifted.
    if (before.stamp != now.stamp || before.height != now.height || before.screen.size() != now.screen.size()) {
        return {{RowSpan{0, now.height}}, 0};
    }
    FrameDamageResult result;
    // Both frames must be clean: the shifted pixels come from the last one, and whatever overlaps
    // the region in this one would have to stay in place.
    const bool comparable = !now.region.empty() && before.region == now.region && before.regionClean &&
                            now.regionClean;
    if (!comparable) {
        result.rows = changedRows(before.screen, now.screen, now.height);
        return result;
    }
    std::vector<RowSpan> spans = changedRows(before.outside, now.outside, now.height);
    const int64_t shift = now.anchor - before.anchor;
    // Positive when the text moved up. After a move of the region's full height or more, none of
    // its old rows are left in view to reuse.
    if (std::abs(shift) < now.region.height) result.shift = static_cast<int>(shift);
    // These rows are right only once the kept pixels have been moved by the shift, so the shift
    // has to be applied before they are drawn.
    changedContent(before, now, spans);
    result.rows = mergedSpans(std::move(spans));
    return result;
}

std::vector<RowSpan> changedRows(const std::vector<uint64_t>& before, const std::vector<uint64_t>& now,
                                 int framebufferHeight) {
    if (before.size() != now.size()) return {RowSpan{0, framebufferHeight}};
    std::vector<RowSpan> spans;
    for (size_t band = 0; band < now.size(); ++band) {
        if (before[band] == now[band]) continue;
        const int top = static_cast<int>(band) * kDamageBandRows;
        // The last band may be partial: with 16 rows and a height of 100, band 6 covers rows 96 to
        // 100.
        const int bottom = std::min(top + kDamageBandRows, framebufferHeight);
        // Neighbouring changed bands grow into one span, so the result is already sorted and
        // disjoint.
        if (!spans.empty() && spans.back().bottom == top) {
            spans.back().bottom = bottom;
        } else {
            spans.push_back({top, bottom});
        }
    }
    return spans;
}
