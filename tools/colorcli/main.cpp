#include <string>
#include <vector>

#include "CliFiles.h"
#include "Commands.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args = CliArguments(argc, argv);
    return RunColorcli(args);
}
