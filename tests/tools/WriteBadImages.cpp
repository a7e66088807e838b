// Writes the bad-file table as files, for runs of the colorcli programs themselves:
//   colorcli_bad_images DIR  ->  DIR/bad-NN (the bytes) and DIR/table.tsv (file, what, words).

#include <cstdio>
#include <string>

#include "BadImageFiles.h"
#include "CliFiles.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: colorcli_bad_images DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::string table;
    int n = 0;
    for (const badimages::TBadFile& c : badimages::BadFileTable()) {
        char name[16];
        std::snprintf(name, sizeof name, "bad-%02d", ++n);
        std::string reason;
        if (!SaveCliFile(
                dir + "/" + name,
                [&](TStream& s) {
                    s.Write(c.bytes.data(), c.bytes.size());
                    return true;
                },
                reason)) {
            std::fprintf(stderr, "cannot write %s/%s: %s\n", dir.c_str(), name, reason.c_str());
            return 1;
        }
        table += std::string(name) + "\t" + c.what + "\t" + c.says + "\n";
    }
    std::string reason;
    if (!SaveCliFile(
            dir + "/table.tsv",
            [&](TStream& s) {
                s.Write(table.data(), table.size());
                return true;
            },
            reason)) {
        std::fprintf(stderr, "cannot write the table: %s\n", reason.c_str());
        return 1;
    }
    return 0;
}
