/*
 * Runs one job at a time on a thread: start moves the job in, run turns it into a result, and take
 * or finish joins the thread and moves the result out. busy stays true from start until that join,
 * even once the result is ready, so a result must be collected before the next start.
 */
#include "gui/host/glyph_worker.h"

#include "gui/widgets/layout_scale.h"

// Destroying a std::thread that is still joinable ends the program, so it is joined first; an
// atlas nobody took is a raw pointer and has to be freed by hand.
GlyphWorker::~GlyphWorker() {
    std::unique_ptr<GlyphResult> left = finish();
    if (left && left->atlas) IM_DELETE(left->atlas);
}

bool GlyphWorker::start(GlyphJob job, std::function<void()> wake) {
    if (busy()) return false;
    thread_ = std::thread([this, job = std::move(job), wake = std::move(wake)]() mutable {
        std::unique_ptr<GlyphResult> result = run(job);
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            done_ = std::move(result);
        }
        // Outside the lock, so that wake may call ready without a deadlock.
        if (wake) wake();
    });
    return true;
}

bool GlyphWorker::ready() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return done_ != nullptr;
}

std::unique_ptr<GlyphResult> GlyphWorker::take() {
    if (!ready()) return nullptr;
    thread_.join();
    // Needs no lock: the join has ended the other thread that touches done_.
    return std::move(done_);
}

std::unique_ptr<GlyphResult> GlyphWorker::finish() {
    if (busy()) thread_.join();
    return std::move(done_);
}

std::unique_ptr<GlyphResult> GlyphWorker::run(GlyphJob& job) {
    const auto start = std::chrono::steady_clock::now();
    auto result = std::make_unique<GlyphResult>();
    for (const ImWchar c : job.lookUp) (job.sources->find(c) ? result->found : result->missing).push_back(c);
    if (!result->found.empty()) {
        std::vector<ImWchar> glyphs(job.kept);
        glyphs.insert(glyphs.end(), result->found.begin(), result->found.end());
        result->atlas = IM_NEW(ImFontAtlas);
        buildFontAtlas(*result->atlas, job.scale, [&](ImFontAtlas& atlas, float size, float density) {
            job.sources->addTo(atlas, glyphs, size, density);
        });
        // The renderer's pixels, converted here rather than in the frame that uploads them.
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        result->atlas->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    // Handed back even when nothing was found, so the fonts opened so far are kept.
    result->sources = std::move(job.sources);
    result->took = std::chrono::steady_clock::now() - start;
    return result;
}
