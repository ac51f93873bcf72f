/*
 * Rewrites a frame's index buffers so that each rectangle starts at a multiple of six within its
 * draw command. alignRectangles() goes through the lists, alignList() rebuilds one list's indices
 * command by command, and appendAligned() copies triangles and rectangles and puts in padding
 * where needed. Vertices are untouched, and copied indices keep their values.
 */
#include "gui/drawing/quad_alignment.h"

namespace {

constexpr unsigned kTriangle = 3;
constexpr unsigned kRectangle = 6;

void alignList(ImDrawList& list) {
    ImVector<ImDrawIdx> indices;
    // Only a first estimate of the room for padding; push_back() grows the vector when it takes
    // more.
    indices.reserve(list.IdxBuffer.Size + list.IdxBuffer.Size / static_cast<int>(kRectangle));
    for (ImDrawCmd& command : list.CmdBuffer) {
        const unsigned offset = static_cast<unsigned>(indices.Size);
        if (command.UserCallback == nullptr) {
            // Reads at the command's old IdxOffset, which is why that field is overwritten only
            // after the copy.
            appendAligned(list.IdxBuffer.Data + command.IdxOffset, command.ElemCount, indices);
            command.ElemCount = static_cast<unsigned>(indices.Size) - offset;
        }
        // Every command moves, as padding in earlier ones shifts what follows. Callback commands
        // draw no indices but get a consistent offset as well.
        command.IdxOffset = offset;
    }
    list.IdxBuffer.swap(indices);
}

void append(ImVector<ImDrawIdx>& to, const ImDrawIdx* from, unsigned count) {
    for (unsigned index = 0; index < count; ++index) to.push_back(from[index]);
}

}  // namespace

bool isImGuiRectangle(const ImDrawIdx* at) {
    const ImDrawIdx first = at[0];
    // The sums are done in int when indices are 16 bits wide, so a first index of 65535 can't
    // match a wrapped 0.
    return at[1] == first + 1 && at[2] == first + 2 && at[3] == first && at[4] == first + 2 && at[5] == first + 3;
}

void appendAligned(const ImDrawIdx* indices, unsigned count, ImVector<ImDrawIdx>& aligned) {
    if (count % kTriangle != 0) return append(aligned, indices, count);
    // `aligned` may already hold earlier commands, and alignment counts from this command's start,
    // not from the vector's.
    const int start = aligned.Size;
    unsigned at = 0;
    while (at < count) {
        if (count - at >= kRectangle && isImGuiRectangle(indices + at)) {
            const ImDrawIdx padding[kTriangle] = {indices[at], indices[at], indices[at]};
            // The remainder can only be 0 or 3, so one triangle is enough. A triangle followed by
            // a rectangle, 9 indices, becomes 3 + 3 + 6 = 12, with the rectangle at 6. Repeating
            // the rectangle's own first index keeps the padding on a vertex that exists.
            if ((aligned.Size - start) % kRectangle != 0) append(aligned, padding, kTriangle);
            append(aligned, indices + at, kRectangle);
            at += kRectangle;
        } else {
            append(aligned, indices + at, kTriangle);
            at += kTriangle;
        }
    }
}

void alignRectangles(ImDrawData& data) {
    for (ImDrawList* list : data.CmdLists) alignList(*list);
    data.TotalIdxCount = 0;
    for (const ImDrawList* list : data.CmdLists) data.TotalIdxCount += list->IdxBuffer.Size;
}
