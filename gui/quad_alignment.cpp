/*
 * Rewrites the draw lists' indices so that a rectangle's six start at a multiple of six from its
 * command's start, padding where needed with a triangle that covers nothing. alignRectangles runs
 * alignList on each list, which rebuilds the index buffer command by command through
 * alignedIndices, and then recounts the total.
 */
#include "gui/quad_alignment.h"

namespace {

constexpr unsigned kTriangle = 3;
constexpr unsigned kRectangle = 6;

void alignList(ImDrawList& list) {
    ImVector<ImDrawIdx> indices;
    indices.reserve(list.IdxBuffer.Size);
    for (ImDrawCmd& command : list.CmdBuffer) {
        const unsigned offset = static_cast<unsigned>(indices.Size);
        if (command.UserCallback == nullptr) {
            const std::vector<ImDrawIdx> aligned = alignedIndices(list.IdxBuffer.Data + command.IdxOffset, command.ElemCount);
            for (const ImDrawIdx index : aligned) indices.push_back(index);
            command.ElemCount = static_cast<unsigned>(aligned.size());
        }
        // Padding shifts whatever follows it, so each command, callbacks included, gets its new
        // start.
        command.IdxOffset = offset;
    }
    list.IdxBuffer.swap(indices);
}

}  // namespace

bool isImGuiRectangle(const ImDrawIdx* at) {
    const ImDrawIdx first = at[0];
    return at[1] == first + 1 && at[2] == first + 2 && at[3] == first && at[4] == first + 2 && at[5] == first + 3;
}

std::vector<ImDrawIdx> alignedIndices(const ImDrawIdx* indices, unsigned count) {
    if (count % kTriangle != 0) return std::vector<ImDrawIdx>(indices, indices + count);
    std::vector<ImDrawIdx> aligned;
    aligned.reserve(count + count / kRectangle);
    unsigned at = 0;
    while (at < count) {
        if (count - at >= kRectangle && isImGuiRectangle(indices + at)) {
            // Three equal indices make a triangle without area. After one lone triangle the size
            // is 3, so 3 are added and the rectangle starts at 6.
            if (aligned.size() % kRectangle != 0) aligned.insert(aligned.end(), kTriangle, indices[at]);
            aligned.insert(aligned.end(), indices + at, indices + at + kRectangle);
            at += kRectangle;
        } else {
            aligned.insert(aligned.end(), indices + at, indices + at + kTriangle);
            at += kTriangle;
        }
    }
    return aligned;
}

void alignRectangles(ImDrawData& data) {
    for (ImDrawList* list : data.CmdLists) alignList(*list);
    data.TotalIdxCount = 0;
    for (const ImDrawList* list : data.CmdLists) data.TotalIdxCount += list->IdxBuffer.Size;
}
