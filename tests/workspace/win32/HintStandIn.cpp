// Stands in for the hint program: writes the command line it was given, a line feed, and the bytes
// of the file its last argument names into "hint-run.out" beside itself.
#include <windows.h>

#include <cstdio>
#include <string>

int main() {
    const std::string command = GetCommandLineA();
    const size_t blank = command.rfind(' ');
    const std::string file = blank == std::string::npos ? std::string() : command.substr(blank + 1);
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string out = self;
    out = out.substr(0, out.rfind('\\') + 1) + "hint-run.out";
    std::string content;
    if (FILE* in = std::fopen(file.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, in)) > 0)
            content.append(buf, n);
        std::fclose(in);
    }
    // Written under another name and renamed, so that the test never reads half a file.
    const std::string part = out + ".part";
    FILE* f = std::fopen(part.c_str(), "wb");
    if (!f) return 1;
    std::fwrite(command.data(), 1, command.size(), f);
    std::fputc('\n', f);
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
    return MoveFileA(part.c_str(), out.c_str()) ? 0 : 1;
}
