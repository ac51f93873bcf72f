// "Save plot data"'s CSV: a header of labels, every kept sample a row with its time.
#include <gtest/gtest.h>

#include <sstream>

#include "plot/plot_csv.h"
#include "time_zone.h"

namespace {

// Three of the four lines become rows. The line without a number takes no sample number, so the
// line after it is sample 1, not 2.
TEST(PlotCsv, HoldsEverySampleWithItsTimeAndEmptyCellsForMissingValues) {
    test_support::InTimeZone utc("UTC");
    plot::PlotData data;
    // 20000 days and 12 hours after the epoch, in nanoseconds. The 64-bit type is needed because
    // the product is about 1.7e18.
    const int64_t noon = (int64_t(20000) * 86400 + 12 * 3600) * 1000000000;
    data.addLine("t:21.5 h:40", noon);
    data.addLine("no numbers", noon + 1000000);
    data.addLine("h:41 \"q\":1e-3", noon + 1500000000);
    data.addLine("t:0.1", noon + 2000000000);
    std::ostringstream csv;
    EXPECT_EQ(plot::writePlotCsv(data, csv), 3u);
    // The third label is itself "q" with its quotes, so the header quotes the cell and doubles
    // each inner quote.
    EXPECT_EQ(csv.str(),
              "sample,time,t,h,\"\"\"q\"\"\"\n"
              "0,2024-10-04 12:00:00.000,21.5,40,\n"
              "1,2024-10-04 12:00:01.500,,41,0.001\n"
              "2,2024-10-04 12:00:02.000,0.1,,\n");
}

TEST(PlotCsv, AnEmptyPlotIsAHeaderAlone) {
    std::ostringstream csv;
    EXPECT_EQ(plot::writePlotCsv(plot::PlotData(), csv), 0u);
    EXPECT_EQ(csv.str(), "sample,time\n");
}

}  // namespace
