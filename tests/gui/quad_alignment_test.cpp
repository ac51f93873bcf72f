// Rectangles put in step for the software rasteriser: each starts at a multiple of six,
// and the triangles drawn, less the padding, are the ones Dear ImGui wrote.
#include <gtest/gtest.h>

#include <imgui.h>

#include <array>
#include <vector>

#include "gui/drawing/quad_alignment.h"

namespace {

using Indices = std::vector<ImDrawIdx>;
using Triangle = std::array<ImDrawIdx, 3>;

// The output vector starts empty, so positions in the result are offsets from zero and can be
// checked directly as multiples of six. Copying into a std::vector gives gtest something it can
// compare and print.
Indices alignedIndices(const ImDrawIdx* indices, unsigned count) {
    ImVector<ImDrawIdx> aligned;
    appendAligned(indices, count, aligned);
    return Indices(aligned.begin(), aligned.end());
}

// All three indices must be equal; a triangle that repeats just two of them still counts as drawn.
bool degenerate(const Triangle& triangle) { return triangle[0] == triangle[1] && triangle[1] == triangle[2]; }

// Lists the triangles in drawing order without the padding, so two index lists are equal here
// exactly when they draw the same triangles in the same order. One or two indices left at the end
// are ignored.
std::vector<Triangle> trianglesDrawn(const ImDrawIdx* indices, unsigned count) {
    std::vector<Triangle> triangles;
    for (unsigned at = 0; at + 3 <= count; at += 3) {
        const Triangle triangle{indices[at], indices[at + 1], indices[at + 2]};
        if (!degenerate(triangle)) triangles.push_back(triangle);
    }
    return triangles;
}

struct AlignCase {
    const char* what;
    Indices indices;
    size_t padded;  // degenerate triangles added
};

TEST(QuadAlignment, RectanglesStartAtMultiplesOfSixAndTheTrianglesStayTheSame) {
    // In the second case the rectangles start at 3 and 9; one padding triangle moves them to 6 and
    // 12, and 15 indices become 18. Two lone triangles fill six indices by themselves, so the
    // rectangle after them already starts at 6 and needs nothing. In the case with another order
    // the first six indices count as two lone triangles, the third lone one takes 6 to 8, and the
    // rectangle moves from 9 to 12.
    const std::vector<AlignCase> cases = {
        {"rectangles only", {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}, 0},
        {"a lone triangle before two rectangles", {8, 9, 10, 0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}, 1},
        {"two lone triangles keep the step", {8, 9, 10, 8, 10, 11, 0, 1, 2, 0, 2, 3}, 0},
        {"a lone triangle between rectangles", {0, 1, 2, 0, 2, 3, 8, 9, 10, 4, 5, 6, 4, 6, 7}, 1},
        {"six indices in another order are two lone triangles", {0, 2, 1, 0, 3, 2, 8, 9, 10, 4, 5, 6, 4, 6, 7}, 1},
        {"triangles only", {0, 1, 2, 2, 1, 3, 3, 1, 4}, 0},
        {"nothing", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Indices aligned = alignedIndices(c.indices.data(), static_cast<unsigned>(c.indices.size()));
        EXPECT_EQ(aligned.size(), c.indices.size() + 3 * c.padded);
        EXPECT_EQ(trianglesDrawn(aligned.data(), static_cast<unsigned>(aligned.size())),
                  trianglesDrawn(c.indices.data(), static_cast<unsigned>(c.indices.size())));
        for (size_t at = 0; at + 6 <= aligned.size(); at += 6) {
            // Read six at a time, as the rasteriser does: each rectangle is one such group.
            const bool groupIsRectangle = isImGuiRectangle(aligned.data() + at);
            // A rectangle out of step would start halfway through a group, at + 3. The size check
            // keeps all six indices from there within the list, and a group that is itself a
            // rectangle is excused because its second half already belongs to it.
            const bool rectangleStartsInside = at + 3 + 6 <= aligned.size() && isImGuiRectangle(aligned.data() + at + 3) &&
                                               !groupIsRectangle;
            EXPECT_FALSE(rectangleStartsInside) << "a rectangle starts at " << at + 3;
        }
    }
}

TEST(QuadAlignment, ACountThatIsNoWholeNumberOfTrianglesIsLeftAsItIs) {
    // Ten indices: a lone triangle, a rectangle and one index over. The rectangle starts at 3 and
    // would call for padding, but ten is no multiple of three, so the list must come back
    // unchanged.
    const Indices indices = {8, 9, 10, 0, 1, 2, 0, 2, 3, 4};
    EXPECT_EQ(alignedIndices(indices.data(), static_cast<unsigned>(indices.size())), indices);
}

// A real frame: a window with text, an arrow (a lone triangle) and a rounded frame.
// Each command draws what it drew before, from its own new offset, and callbacks stay.
TEST(QuadAlignment, AFramesCommandsDrawTheSameTrianglesFromTheirNewOffsets) {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // A null name keeps ImGui from reading or writing its settings file, which could otherwise
    // change the layout between runs.
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(400, 300);
    io.DeltaTime = 1.0f / 60.0f;
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    // The font atlas has to be built before the first NewFrame, and no renderer backend does it
    // here. The pixels themselves are not used.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    ImGui::StyleColorsDark();
    ImGui::GetStyle().FrameRounding = 4.0f;
    // ImGui hides a new window without a set size for one frame while it measures the contents, so
    // the second frame supplies the draw data.
    for (int frame = 0; frame < 2; ++frame) {
        ImGui::NewFrame();
        ImGui::Begin("window");
        ImGui::TextUnformatted("text before the arrow");
        ImGui::ArrowButton("arrow", ImGuiDir_Down);
        // The callback ends the current draw command, so the list holds several commands with
        // offsets of their own to correct.
        ImGui::GetWindowDrawList()->AddCallback([](const ImDrawList*, const ImDrawCmd*) {}, nullptr);
        ImGui::Button("a rounded button");
        ImGui::TextUnformatted("text after it");
        ImGui::End();
        ImGui::Render();
    }
    ImDrawData* data = ImGui::GetDrawData();
    // Indexed by list, then by command. It is filled before alignRectangles changes the draw data
    // in place, and a callback command adds an empty entry so that the positions still match.
    std::vector<std::vector<std::vector<Triangle>>> before;
    std::vector<std::vector<bool>> callbacks;
    for (const ImDrawList* list : data->CmdLists) {
        before.emplace_back();
        callbacks.emplace_back();
        for (const ImDrawCmd& command : list->CmdBuffer) {
            before.back().push_back(trianglesDrawn(list->IdxBuffer.Data + command.IdxOffset, command.ElemCount));
            callbacks.back().push_back(command.UserCallback != nullptr);
        }
    }
    alignRectangles(*data);
    int padded = 0;
    int total = 0;
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        // Fatal on purpose: the loop below uses the new command positions to index the old
        // records.
        ASSERT_EQ(list->CmdBuffer.Size, static_cast<int>(before[l].size()));
        for (int c = 0; c < list->CmdBuffer.Size; ++c) {
            const ImDrawCmd& command = list->CmdBuffer[c];
            EXPECT_EQ(command.UserCallback != nullptr, callbacks[l][c]);
            EXPECT_LE(command.IdxOffset + command.ElemCount, static_cast<unsigned>(list->IdxBuffer.Size));
            EXPECT_EQ(trianglesDrawn(list->IdxBuffer.Data + command.IdxOffset, command.ElemCount), before[l][c]);
            // Indices now, less those of the triangles drawn before: a command of 5 triangles that
            // now has 18 indices adds 18 - 15 = 3.
            padded += static_cast<int>(command.ElemCount) - static_cast<int>(before[l][c].size() * 3);
        }
        total += list->IdxBuffer.Size;
    }
    EXPECT_GT(padded, 0) << "the arrow's triangle put the text after it out of step";
    // Renderers size their index buffer by this total, so it has to grow with the padding.
    EXPECT_EQ(data->TotalIdxCount, total);
    ImGui::DestroyContext();
}

}  // namespace
