/*
 * Runs loadGlFunctions against a pretend OpenGL context and checks when it reports success. Each
 * case puts its version text and the name of the entry to withhold into two globals, and the fake
 * functions answer from them while the loader asks. The globals therefore have to be set before
 * the load.
 */
#include "gui/drawing/gl_loader.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

// What the fake context answers: the version text, and one entry point it lacks.
const GLubyte* gVersionText = nullptr;
std::string gMissingEntry;

void APIENTRY fakeViewport(GLint, GLint, GLsizei, GLsizei) {}
void APIENTRY fakeClearColor(GLfloat, GLfloat, GLfloat, GLfloat) {}
void APIENTRY fakeClear(GLbitfield) {}
const GLubyte* APIENTRY fakeGetString(GLenum name) { return name == GL_VERSION ? gVersionText : nullptr; }

// The withheld name is tested first, so it wins over the fakes below; an empty one withholds none
// of them. Names beyond these four get null, so an entry the loader newly requires needs a fake
// here, or the Complete case fails.
GlProc fakeLookup(const char* name) {
    if (gMissingEntry == name) return nullptr;
    if (std::strcmp(name, "glViewport") == 0) return reinterpret_cast<GlProc>(fakeViewport);
    if (std::strcmp(name, "glClearColor") == 0) return reinterpret_cast<GlProc>(fakeClearColor);
    if (std::strcmp(name, "glClear") == 0) return reinterpret_cast<GlProc>(fakeClear);
    if (std::strcmp(name, "glGetString") == 0) return reinterpret_cast<GlProc>(fakeGetString);
    return nullptr;
}

struct LoaderCase {
    const char* name;
    const char* versionText;
    const char* missingEntry;
    bool loads;
};

class GlLoaderTest : public ::testing::TestWithParam<LoaderCase> {};

TEST_P(GlLoaderTest, LoadsOnlyWithEveryEntryAndAVersionText) {
    gVersionText = reinterpret_cast<const GLubyte*>(GetParam().versionText);
    gMissingEntry = GetParam().missingEntry;
    GlFunctions gl;
    EXPECT_EQ(loadGlFunctions(fakeLookup, gl), GetParam().loads);
    if (GetParam().loads) {
        // The table must hold the very pointer the lookup gave.
        EXPECT_EQ(gl.clear, &fakeClear);
    }
}

INSTANTIATE_TEST_SUITE_P(Contexts, GlLoaderTest, ::testing::Values(
    LoaderCase{"Complete", "3.0 Mesa 22.3.6", "", true},
    LoaderCase{"NoVersionText", nullptr, "", false},
    LoaderCase{"EmptyVersionText", "", "", false},
    LoaderCase{"NoClear", "3.0 Mesa 22.3.6", "glClear", false},
    LoaderCase{"NoGetString", "3.0 Mesa 22.3.6", "glGetString", false}),
    [](const ::testing::TestParamInfo<LoaderCase>& info) { return std::string(info.param.name); });

}  // namespace
