#pragma once
// Results that are not ours/peer pairs (peak memory, growth with size) go to the notes file
// scripts/bench names and prints last, so the JSON on standard output stays parseable.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace benchnotes {

inline void reportLine(const std::string& line)
{
    if (const char* notes = std::getenv("SNIPWELL_BENCH_NOTES")) {
        std::ofstream(notes, std::ios::app) << line << '\n';
        return;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

} // namespace benchnotes
