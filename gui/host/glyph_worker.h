// The font work too long for a frame, on a short-lived thread of its own: finding the fonts
// of new glyphs (fontconfig's first use alone reads its whole configuration) and building
// the atlas anew with them, its pixels ready for the renderer. The window's thread hands a
// job over and takes the result back once it is ready; nothing else is shared, and the
// sources belong to the job while it runs.
#pragma once

#include <imgui.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "gui/host/glyph_sources.h"

struct GlyphJob {
    std::vector<ImWchar> lookUp;  // new glyphs
    std::vector<ImWchar> kept;    // glyphs found before that the atlas keeps
    float scale = 1.0f;           // the layout's
    std::unique_ptr<GlyphSources> sources;
};

struct GlyphResult {
    std::vector<ImWchar> found, missing;  // of lookUp
    std::unique_ptr<GlyphSources> sources;
    // Built with kept and found at the job's scale; null when nothing new was found. Made
    // with IM_NEW: whoever takes it frees it with IM_DELETE.
    ImFontAtlas* atlas = nullptr;
    std::chrono::steady_clock::duration took{};  // the job's time on the worker
};

class GlyphWorker {
public:
    GlyphWorker() = default;
    ~GlyphWorker();  // waits for a job under way
    GlyphWorker(const GlyphWorker&) = delete;
    GlyphWorker& operator=(const GlyphWorker&) = delete;

    // Starts job unless one is under way (then false). wake is called on the worker's
    // thread once the result is ready.
    bool start(GlyphJob job, std::function<void()> wake);
    bool busy() const { return thread_.joinable(); }
    bool ready() const;
    // The result once ready (else none), the thread ended.
    std::unique_ptr<GlyphResult> take();
    // Waits for the job under way, if any, and takes its result.
    std::unique_ptr<GlyphResult> finish();

private:
    static std::unique_ptr<GlyphResult> run(GlyphJob& job);

    std::thread thread_;
    mutable std::mutex mutex_;
    std::unique_ptr<GlyphResult> done_;  // guarded by mutex_
};
