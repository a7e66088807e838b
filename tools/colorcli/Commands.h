#pragma once
// Subcommands of colorcli. Each reads the arguments after its name and returns the exit code;
// usage errors are thrown as EUsageError and turned into exit code 2 by RunColorcli.

#include <span>
#include <string>

struct TCommand {
    const char* name;
    const char* summary;
    int (*run)(std::span<const std::string> args);
};

std::span<const TCommand> Commands();
const char* HelpText();

int RunSolve(std::span<const std::string> args);
int RunApply(std::span<const std::string> args);
int RunExportCube(std::span<const std::string> args);

// args are argv[1..argc-1].
int RunColorcli(std::span<const std::string> args);
