// The raw capture against a plain model that keeps every byte and every chunk's time.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "serial/raw_capture.h"

namespace {

using namespace std::chrono;
using serial::ArrivalTime;
using serial::kRawCaptureBytes;
using serial::RawCapture;

// Counts from the clock's epoch, so equal numbers give equal times in every run.
ArrivalTime ms(int64_t millis) { return ArrivalTime{} + milliseconds(millis); }

// Everything received since the clear, and the arrival of each byte's chunk.
struct Model {
    std::string bytes;
    std::vector<ArrivalTime> arrivals;

    void append(const std::string& chunk, ArrivalTime arrival) {
        bytes += chunk;
        // One entry per byte, so arrivals[offset] belongs to bytes[offset]; an empty chunk adds
        // none.
        arrivals.insert(arrivals.end(), chunk.size(), arrival);
    }
};

// Times compare to the millisecond, the stamps' resolution: chunks within one share a time.
void expectNewest(const RawCapture& capture, const Model& model, size_t count) {
    const serial::CaptureSpan span = capture.newest(count);
    // The smallest of the three wins: asking for 70000 after 100 received bytes gives 100.
    const size_t kept = std::min({count, model.bytes.size(), kRawCaptureBytes});
    ASSERT_EQ(span.bytes.size(), kept);
    // Offsets count from the clear, not from the oldest byte still kept, so they go on growing
    // once old bytes drop out.
    ASSERT_EQ(span.firstOffset, model.bytes.size() - kept);
    ASSERT_EQ(span.endOffset(), capture.total());
    // A plain comparison keeps a failure from printing up to a whole capture of binary bytes.
    ASSERT_TRUE(span.bytes == model.bytes.substr(model.bytes.size() - kept)) << "the bytes differ";
    // Samples offsets with uneven strides of 1 to 997 bytes; from 0 it visits 1, 3, 7 and 15.
    for (uint64_t offset = span.firstOffset; offset < span.endOffset(); offset += 1 + offset % 997) {
        ASSERT_EQ(floor<milliseconds>(span.arrivalOf(offset)), floor<milliseconds>(model.arrivals[offset]))
            << "offset " << offset;
    }
    // The strides may jump over the last byte, so both ends are checked apart. An empty span has
    // no last byte, and back() needs a non-empty vector.
    if (kept > 0) {
        ASSERT_EQ(floor<milliseconds>(span.arrivalOf(span.firstOffset)),
                  floor<milliseconds>(model.arrivals[span.firstOffset]));
        ASSERT_EQ(floor<milliseconds>(span.arrivalOf(span.endOffset() - 1)),
                  floor<milliseconds>(model.arrivals.back()));
    }
}

TEST(RawCapture, KeepsTheNewestMebibyteExactlyWithItsArrivalTimes) {
    // The fixed seed repeats the same chunks in every run, so a failing step can be found again.
    std::mt19937 random(17);
    RawCapture capture;
    Model model;
    int64_t now = 0;
    for (int step = 0; step < 600; ++step) {
        // Mostly reads of a burst; now and then one longer than the whole capture.
        const size_t size = step % 97 == 50 ? kRawCaptureBytes + random() % 5000 : random() % 9000;
        std::string chunk(size, '\0');
        // At least about a quarter of the bytes are NUL, which would show any handling as a C
        // string.
        for (char& byte : chunk) byte = static_cast<char>(random() % 4 == 0 ? 0 : random());
        // Some chunks share a millisecond, some are microseconds apart across one.
        now += random() % 3 == 0 ? 0 : random() % 40;
        // When now stays put, this chunk's microseconds may be fewer than the last one's, so
        // arrivals can step back within a millisecond.
        const ArrivalTime arrival = ms(now) + microseconds(random() % 1000);
        capture.append(chunk.data(), chunk.size(), arrival);
        model.append(chunk, arrival);

        ASSERT_EQ(capture.total(), model.bytes.size());
        ASSERT_EQ(capture.size(), std::min(model.bytes.size(), kRawCaptureBytes));
        if (step % 10 == 0) {
            // A failed ASSERT in the helper returns from the helper alone; this wrapper ends the
            // test too.
            ASSERT_NO_FATAL_FAILURE(expectNewest(capture, model, kRawCaptureBytes));
        }
        ASSERT_NO_FATAL_FAILURE(expectNewest(capture, model, random() % 70000)) << "step " << step;
    }
    // The long chunks come at steps 50, 147, 244, 341, 438 and 535, and those six alone pass this
    // mark.
    EXPECT_GT(model.bytes.size(), 3 * kRawCaptureBytes);
}

TEST(RawCapture, StartsEmptyAndAClearStartsTheOffsetsAgain) {
    RawCapture capture;
    EXPECT_EQ(capture.newest(64).bytes, "");
    EXPECT_EQ(capture.newest(64).firstOffset, 0u);

    // Ten bytes more than fit, so the clear meets a capture that has already dropped bytes.
    const std::string first(kRawCaptureBytes + 10, 'a');
    capture.append(first.data(), first.size(), ms(1));
    capture.clear();
    EXPECT_EQ(capture.total(), 0u);
    EXPECT_EQ(capture.size(), 0u);
    EXPECT_EQ(capture.newest(64).bytes, "");

    capture.append("x\0y", 3, ms(2000));
    const serial::CaptureSpan span = capture.newest(64);
    EXPECT_EQ(span.firstOffset, 0u);
    EXPECT_EQ(span.bytes, std::string("x\0y", 3));
    EXPECT_EQ(span.arrivalOf(0), ms(2000));
    ASSERT_EQ(span.chunks.size(), 1u) << "nothing of before the clear";
}

TEST(RawCapture, ChunksArrivingInOneMillisecondShareItsTime) {
    RawCapture capture;
    // Bytes 0 to 3 fall in millisecond 5 and keep the first chunk's 100 microseconds, not the
    // second's 900; byte 4 begins the next entry.
    capture.append("ab", 2, ms(5) + microseconds(100));
    capture.append("cd", 2, ms(5) + microseconds(900));
    capture.append("ef", 2, ms(6));
    const serial::CaptureSpan span = capture.newest(6);
    EXPECT_EQ(span.chunks.size(), 2u);
    EXPECT_EQ(span.arrivalOf(3), ms(5) + microseconds(100));
    EXPECT_EQ(span.arrivalOf(4), ms(6));
}

}  // namespace
