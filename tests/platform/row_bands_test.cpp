// The bands of a photo-sized loop: every row exactly once, whatever thread runs it, also when a
// band itself shares out rows and when several threads draw at once.

#include "platform/row_bands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace winstub;

namespace {

// Counts how often each row of a job of rows x pixelsPerRow ran.
std::vector<int> rowsRun(int64_t rows, int64_t pixelsPerRow, bool nested)
{
    std::vector<std::atomic<int>> counts(static_cast<size_t>(rows));
    runInRowBands(rows, pixelsPerRow, [&](int64_t first, int64_t end) {
        for (int64_t row = first; row < end; ++row) {
            if (nested)
                runInRowBands(64, int64_t(1) << 20, [](int64_t, int64_t) {});
            ++counts[size_t(row)];
        }
    });
    std::vector<int> result;
    for (const auto& count : counts)
        result.push_back(count.load());
    return result;
}

} // namespace

TEST(RowBands, EveryRowRunsOnce)
{
    for (const bool nested : {false, true})
        for (const auto& [rows, pixelsPerRow] : {std::pair<int64_t, int64_t>{1, 1}, {7, 1}, {4000, 6000}, {9, 1 << 24}})
            EXPECT_EQ(rowsRun(rows, pixelsPerRow, nested), std::vector<int>(size_t(rows), 1))
                << rows << " x " << pixelsPerRow << (nested ? " nested" : "");
}

TEST(RowBands, SeveralCallersAtOnce)
{
    std::atomic<int> faults{0};
    std::vector<std::thread> callers;
    for (int i = 0; i < 4; ++i)
        callers.emplace_back([&] {
            for (int round = 0; round < 200; ++round)
                if (rowsRun(300, 6000, false) != std::vector<int>(300, 1))
                    ++faults;
        });
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(faults.load(), 0);
}
