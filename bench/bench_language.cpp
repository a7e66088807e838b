// Loading a large language file: 40,000 keys (about 2.3 MB) read by the message table and looked
// up one by one as the component texts are, each with its ratio to a memcpy of the file's bytes
// measured in the same run.
// Usage: bench_language [--keys N] [--runs N]

#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchUtil.h"
#include "localization/Language.h"
#include "localization/ProfileFile.h"

using namespace bench;

namespace {

// One big section of numbered texts as the translation windows write them, a few small ones around it.
std::string MakeLanguageText(int keys) {
    std::string text = "[Language]\r\nLanguage=Bench\r\n[Messages]\r\n";
    for (int i = 0; i < keys; ++i) {
        text += std::to_string(i + 1);
        text += "=Caption of component ";
        text += std::to_string(i);
        text += "|Its hint, with some text\r\n";
    }
    for (int s = 0; s < 8; ++s) {
        text += "[Small" + std::to_string(s) + "]\r\n";
        for (int i = 0; i < 20; ++i)
            text += std::to_string(i) + "=text " + std::to_string(i) + "\r\n";
    }
    return text;
}

// Time as a multiple of the memcpy of the same bytes: the throughput ratio is too small to read here.
void ReportTime(const Reporter& r, const std::string& name, size_t n, double seconds) {
    const double memcpySeconds = r.memcpySeconds * double(n) / double(r.bytes);
    std::printf("%-44s %10.3f ms   %12.1fx the memcpy time\n", name.c_str(), seconds * 1e3,
                seconds / memcpySeconds);
}

} // namespace

int main(int argc, char** argv) {
    int keys = 40000, runs = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--keys")
            keys = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
    }

    const std::string text = MakeLanguageText(keys);
    Reporter r;
    r.Baseline(std::to_string(keys) + " keys, " + std::to_string(text.size()) + " bytes", text.size(), 20);

    const double parse = BestSeconds(
        [&] {
            TProfileFile f = TProfileFile::FromText(text);
            Consume(&f, sizeof f);
        },
        runs);
    ReportTime(r, "profile parse", text.size(), parse);

    size_t loaded = 0;
    const double load = BestSeconds(
        [&] {
            TLanguage lang;
            if (lang.LoadFromText(text)) loaded = lang.SectionValues(0).size();
        },
        runs);
    ReportTime(r, "message table load (TLanguage)", text.size(), load);

    // Every key of the big section looked up once, as translating that many components does.
    const TProfileFile file = TProfileFile::FromText(text);
    size_t found = 0;
    const double lookups = BestSeconds(
        [&] {
            found = 0;
            for (int i = 0; i < keys; ++i)
                found += !file.ReadString("Messages", std::to_string(i + 1)).empty();
        },
        runs);
    ReportTime(r, "every key looked up (component texts)", text.size(), lookups);

    if (loaded != size_t(keys) || found != size_t(keys)) {
        std::fprintf(stderr, "bench_language: %zu keys loaded, %zu found, %d expected\n", loaded, found,
                     keys);
        return 1;
    }
    return 0;
}
